/*
 * Edits one document's appearance, screen saver and picture lists through controls and working
 * copies. Construction wires the signals first and then loads the document's values, so that
 * choosing a radio button in code runs the same handler as a click. Showing the dialog copies the
 * picture lists and loads their previews. Confirmation copies controls and lists back and has the
 * document window apply the changes. The saver handlers also switch fields and picture groups on
 * and off, and some of them write to the document before confirmation, so the document and the
 * controls are not fully separate while the dialog is open.
 */
#include "settings/tfcustmenu.h"

#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/wincolor.h"
#include "platform/desktop/dialogservice.h"
#include "platform/widgets/numberfield.h"
#include "platform/widgets/picturebox.h"
#include "platform/widgets/uifont.h"
#include "platform/widgets/updown.h"
#include "settings/documentwindow.h"
#include "settings/formstyle.h"
#include "ui_tfcustmenu.h"

#include <QKeyEvent>
#include <QMenu>
#include <QScreen>

#include <array>

namespace {
const QString kChooseGraphicHint = QStringLiteral("ｾｰﾊﾞｰﾓｰﾄﾞﾀﾌﾞからｸﾞﾗﾌｨｯｸ系ｾｰﾊﾞｰﾓｰﾄﾞを選択して下さい。");
const QString kGraphicOptionsHint = QStringLiteral("グラフィックセーバーのオプションを選択して下さい。");
const QString kBlank = QStringLiteral(" ");

// Only the chosen button of a group of radio buttons is a tab stop, so Tab enters the group on
// it (and Space there changes nothing); the arrow keys move the choice within the group.
void keepTabStopOnChosen(const std::array<QRadioButton *, 4> &group)
{
    // The group is captured by value because the connected copies of this lambda outlive the
    // function. One change of choice toggles two buttons and runs it for each; the last run sees
    // the final state.
    auto update = [group] {
        for (QRadioButton *button : group)
            button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    for (QRadioButton *button : group)
        QObject::connect(button, &QRadioButton::toggled, button, update);
    // No toggled signal has come yet, so the first tab stop has to be set by hand.
    update();
}

} // namespace

TFCustMenu::TFCustMenu(DocumentWindow &window, PictureLoader loadPicture, QWidget *parent)
    : SettingsDialog(window, parent), ui(std::make_unique<Ui::TFCustMenu>()), m_loadPicture(std::move(loadPicture))
{
    ui->setupUi(this);
    setUpForm(QSize(368, 318), ui->OkButton, ui->Button1, ui->Label1, ui->Label2, ui->Label3, ui->GroupBox1,
              ui->FontSample);

    // The five number fields differ only in their start position; they share the range 1 to 1638
    // and the handling of full-width digits. FormCreate later replaces these positions with the
    // document's values.
    const struct {
        UpDown *upDown;
        QLineEdit *edit;
        int position;
    } upDowns[] = {
        {ui->UpDown2, ui->SaverStart, 1}, {ui->UpDown3, ui->TimeFont, 10}, {ui->UpDown4, ui->DateFont, 10},
        {ui->UpDown5, ui->WordFont, 10},  {ui->UpDown1, ui->Timing, 10},
    };
    for (const auto &u : upDowns) {
        u.upDown->setAssociate(u.edit);
        u.upDown->setRange(1, 1638);
        u.upDown->setPosition(u.position);
        numberfield::acceptFullWidthDigits(u.edit);
    }
    // This picture stays when FormShow finds the empty mark in entry 2 of the animation list or
    // cannot load the file named there.
    ui->Image6->setPicture(documentWindow().builtInPicture(1));

    // The saver group and the two picture groups fill their tabs.
    for (QWidget *page : {ui->TabSheet2, ui->TabSheet3})
        page->installEventFilter(this);
    // Needs the widgets made by setupUi, as it only collects pointers to them and adds the menus.
    buildPictureTab();

    // A change of choice also sends toggled from the button that goes off, hence the test for on.
    // The signal is used instead of clicked because it fires for setChecked too, which FormCreate
    // depends on.
    connect(ui->SaverOff, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            runHandler([this] { SaverOffClick(); });
    });
    connect(ui->SaverOn, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            runHandler([this] { SaverOnClick(); });
    });
    connect(ui->Sraid, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            runHandler([this] { SraidClick(); });
    });
    connect(ui->Motion, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            runHandler([this] { MotionClick(); });
    });
    connect(ui->BackColor, &QPushButton::clicked, this, [this] { runHandler([this] { BackColorClick(); }); });
    keepTabStopOnChosen({ui->SaverOff, ui->SaverOn, ui->Sraid, ui->Motion});

    // Must stay after the connections: FormCreate chooses radio buttons and expects their handlers
    // to run.
    runHandler([this] { FormCreate(); });
}

TFCustMenu::~TFCustMenu() = default;

// Gathers the picture tab's widgets under slot indexes, so that the commands attached to them can
// work by slot instead of by widget name. The widgets and menus belong to the dialog; the struct
// holds plain pointers that are valid only as long as the dialog lives.
void TFCustMenu::buildPictureTab()
{
    PictureTab &tab = m_pictureTab;
    tab.Image = {ui->Image1, ui->Image2, ui->Image3, ui->Image4};
    tab.Panel = {ui->Panel1, ui->Panel2, ui->Panel3, ui->Panel4};
    tab.ImgNo = {ui->ImgNo1, ui->ImgNo2, ui->ImgNo3, ui->ImgNo4};
    tab.SpeedButton1 = ui->SpeedButton1;
    tab.SpeedButton2 = ui->SpeedButton2;
    tab.KClear = ui->KClear;
    tab.Image5 = ui->Image5;
    tab.Image6 = ui->Image6;
    tab.BackPic = ui->BackPic;
    tab.FrontPic = ui->FrontPic;
    tab.RClear = ui->RClear;
    for (int k = 1; k <= 4; ++k) {
        // Names count from 1 and arrays from 0: k = 3 gives "PopupMenu3" and "DataClear3" at index
        // 2.
        const auto i = static_cast<size_t>(k - 1);
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("PopupMenu%1").arg(k));
        tab.DataClear[i] = menu->addAction(QStringLiteral("クリア"));
        tab.DataClear[i]->setObjectName(QStringLiteral("DataClear%1").arg(k));
        tab.DataIns[i] = menu->addAction(QStringLiteral("挿入"));
        tab.DataIns[i]->setObjectName(QStringLiteral("DataIns%1").arg(k));
        tab.DataDel[i] = menu->addAction(QStringLiteral("削除"));
        tab.DataDel[i]->setObjectName(QStringLiteral("DataDel%1").arg(k));
        for (QWidget *owner : {static_cast<QWidget *>(tab.Panel[i]), static_cast<QWidget *>(tab.Image[i])}) {
            // The signal gives the position relative to the widget that was clicked, while popup
            // expects screen coordinates. Panel and image of a slot open the same menu, so each
            // maps the point through itself. Qt sends this signal only for widgets whose context
            // menu policy is CustomContextMenu.
            connect(owner, &QWidget::customContextMenuRequested, menu,
                    [menu, owner](const QPoint &pos) { menu->popup(owner->mapToGlobal(pos)); });
        }
    }
}

// Keeps the groups as large as their tab pages whenever a page is resized. The event is only
// observed: it goes on to the base class, so the page still handles its own resize.
bool TFCustMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == ui->TabSheet2) {
            ui->GroupBox2->setGeometry(ui->TabSheet2->rect());
        } else if (watched == ui->TabSheet3) {
            ui->SraidData->setGeometry(ui->TabSheet3->rect());
            // Both picture groups take the same rectangle, so they lie on top of each other and
            // the saver handlers show one while hiding the other.
            ui->MotionDataPanel->setGeometry(ui->TabSheet3->rect());
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Loads the single values; the picture lists wait for FormShow. The reference points at the live
// document settings, the same object the handlers started from here read and may change.
void TFCustMenu::FormCreate()
{
    const DocumentSettings &doc = documentWindow().documentSettings();
    ui->Label5->setText(kChooseGraphicHint);
    setBackColor(fromWinColor(numbers::leadingNumber(doc.CurBackColor)));
    QPalette sample = ui->FontSample->palette();
    sample.setColor(QPalette::WindowText,
                    fromWinColor(numbers::leadingNumber(documentWindow().startupSettings().IniFontColor)));
    ui->FontSample->setPalette(sample);

    // Choosing a button runs its handler as a click does; the last flag that is on wins.
    if (doc.SaverOnOff)
        ui->SaverOn->setChecked(true);
    // The document's flag is already on at this point, so SraidClick only arranges the controls
    // and does not blank the slide list. The same holds for Motion below.
    if (doc.Sraid)
        ui->Sraid->setChecked(true);
    if (doc.Motion)
        ui->Motion->setChecked(true);

    ui->UpDown2->setPosition(numbers::wholeNumber(doc.SaverTime));
    ui->TimeMode->setChecked(doc.SaverTimeMode);
    ui->TimeFont->setText(doc.SaverTimeFont);
    ui->UpDown3->setPosition(numbers::wholeNumber(doc.SaverTimeFont));
    ui->DateMode->setChecked(doc.SaverDateMode);
    ui->UpDown4->setPosition(numbers::wholeNumber(doc.SaverDateFont));
    ui->WordMode->setChecked(doc.SaverWordMode);
    ui->UpDown5->setPosition(numbers::wholeNumber(doc.SaverWordFont));
    ui->Word->setText(doc.SaverWord);

    // These five boxes have no handler connected in this class; their state takes effect only in
    // OkButtonClick.
    ui->MenuOnOff->setChecked(doc.FileMenuOn);
    ui->ToolBar4->setChecked(doc.ToolBar3);
    ui->FormOnOff->setChecked(doc.WindowWaku);
    ui->TaskBar->setChecked(doc.TaskBar1);
    ui->TextRiturn->setChecked(doc.TextRiturn);

    // This changes the document window as soon as the dialog is created, whether or not it is
    // confirmed later.
    documentWindow().offsetText() = QStringLiteral("0");
    ui->UpDown1->setPosition(numbers::wholeNumber(doc.TTiming));

    // The groups are set once more from the document's flags, after the radio button handlers have
    // run, and the hint is adjusted last because it depends on the result.
    ui->MotionDataPanel->hide();
    ui->SraidData->hide();
    if (doc.Sraid)
        ui->SraidData->show();
    if (doc.Motion)
        ui->MotionDataPanel->show();
    showGroupHint();
}

// Uses isHidden and not isVisible because FormCreate calls this before the dialog is on screen.
// Then isVisible would be false for both groups, while isHidden tells whether a group itself was
// hidden. Call it after each change to the groups.
void TFCustMenu::showGroupHint()
{
    // The hint lies under the groups, which fill the tab: it is seen only while neither is shown.
    ui->Label5->setVisible(ui->SraidData->isHidden() && ui->MotionDataPanel->isHidden());
}

void TFCustMenu::FormShow()
{
    const DocumentSettings &doc = documentWindow().documentSettings();
    const int rows = doc.SraidData.rowCount();
    SraidDataPanel.setRowCount(rows);
    // The upper bound is included because entry 0 is copied as well: with 3 rows, entries 0, 1, 2
    // and 3 are taken over. The row count is set first so that the working list has the document's
    // size.
    for (int i = 0; i <= rows; ++i)
        SraidDataPanel.setEntry(i, doc.SraidData.entry(i));
    MotionDataP.setEntry(1, doc.MotionDataPanel.entry(1));
    MotionDataP.setEntry(2, doc.MotionDataPanel.entry(2));

    // A picture that cannot be loaded here is dropped without a message: its entry becomes
    // the empty mark, which "確 認" then stores.
    auto load = [this](PictureList &list, int index, PictureBox *box, bool transparent) {
        // An entry with the empty mark leaves the box with the picture it already has.
        if (list.isEmptyMarkAt(index))
            return;
        try {
            box->setPicture(m_loadPicture(list.entry(index), transparent));
        } catch (const AppError &) {
            list.setEntry(index, kEmptyMark);
        }
    };
    // Only the first four slides have a preview here, slide k in the image at index k - 1; later
    // ones are copied but not loaded.
    for (int k = 1; k <= 4; ++k)
        load(SraidDataPanel, k, m_pictureTab.Image[static_cast<size_t>(k - 1)], false);
    load(MotionDataP, 1, ui->Image5, false);
    // Only the moving picture is loaded with transparency, so that the background can show through
    // it; slides and background are loaded opaque.
    load(MotionDataP, 2, ui->Image6, true);
}

// Writes the dialog's state to the document and applies it to the window in the same pass. An
// error raised part of the way through leaves the earlier settings changed, since nothing here is
// rolled back.
void TFCustMenu::OkButtonClick()
{
    DocumentSettings &doc = documentWindow().documentSettings();
    doc.CurBackColor = QString::number(toWinColor(backColor()));
    // The editor gets its colour from the text just stored, so the window and the saved setting
    // come from the same number.
    documentWindow().setEditorBackground(numbers::leadingNumber(doc.CurBackColor));
    doc.SaverOnOff = ui->SaverOn->isChecked();
    doc.Sraid = ui->Sraid->isChecked();
    doc.Motion = ui->Motion->isChecked();
    doc.SaverTime = ui->SaverStart->text();
    doc.SaverTimeMode = ui->TimeMode->isChecked();
    doc.SaverTimeFont = ui->TimeFont->text();
    doc.SaverDateMode = ui->DateMode->isChecked();
    doc.SaverDateFont = ui->DateFont->text();
    doc.SaverWordMode = ui->WordMode->isChecked();
    doc.SaverWordFont = ui->WordFont->text();
    doc.SaverWord = ui->Word->text();
    // The document window's own command is run only when the box differs from the document's flag.
    // The comparison needs the flag's old value, so do not assign it beforehand. The tool bar and
    // window frame boxes below work the same way.
    if (doc.FileMenuOn != ui->MenuOnOff->isChecked())
        documentWindow().CustMenu1Click();
    if (doc.ToolBar3 != ui->ToolBar4->isChecked())
        documentWindow().ToolBar1Click();
    doc.TextRiturn = ui->TextRiturn->isChecked();
    documentWindow().setEditorWordWrap(doc.TextRiturn);
    if (doc.WindowWaku != ui->FormOnOff->isChecked())
        documentWindow().waku2Click();
    doc.TaskBar1 = ui->TaskBar->isChecked();
    documentWindow().applyTaskbar();
    doc.TTiming = ui->Timing->text();
    // The whole working list, entry 0 included, replaces the document's list. This also puts back
    // slides that SraidClick or MotionClick blanked in the document while the dialog was open.
    const int rows = SraidDataPanel.rowCount();
    doc.SraidData.setRowCount(rows);
    for (int i = 0; i <= rows; ++i)
        doc.SraidData.setEntry(i, SraidDataPanel.entry(i));
    doc.MotionDataPanel.setEntry(1, MotionDataP.entry(1));
    doc.MotionDataPanel.setEntry(2, MotionDataP.entry(2));
}

// The stored colour is taken from the sample and not from the dialog's answer. After a cancel the
// sample is unchanged, so its present colour is written again.
void TFCustMenu::BackColorClick()
{
    if (const std::optional<QColor> color = documentWindow().dialogService().chooseColor(this, m_dialogColor)) {
        m_dialogColor = *color;
        setBackColor(*color);
    }
    // Confirmed or not, the document takes the sample's colour at once.
    documentWindow().documentSettings().CurBackColor =
        QString::number(toWinColor(ui->SampleBack->palette().color(QPalette::Window)));
}

void TFCustMenu::enableTextSaverFields(bool on)
{
    // The list type is spelled out because the fields are of different widget classes, from which
    // the compiler could not deduce a common pointer type.
    for (QWidget *field : std::initializer_list<QWidget *>{ui->TimeMode, ui->TimeFont, ui->DateMode, ui->DateFont,
                                                           ui->WordMode, ui->WordFont, ui->Word})
        field->setEnabled(on);
}

void TFCustMenu::SaverOffClick()
{
    // Disabled fields keep their text, and OkButtonClick still stores it, so switching the saver
    // off does not lose its settings.
    ui->SaverStart->setEnabled(false);
    enableTextSaverFields(false);
}

void TFCustMenu::SaverOnClick()
{
    ui->SaverStart->setEnabled(true);
    enableTextSaverFields(true);
    ui->SraidData->hide();
    ui->MotionDataPanel->hide();
    ui->Label5->setText(kGraphicOptionsHint);
    // Both groups are hidden by now, so this makes the hint with its new text visible.
    showGroupHint();
}

namespace {
// A newly chosen graphic mode blanks the document's slide list (entries 0..R) at once; the
// working list, copied back at "確 認", is untouched.
void blankSlideList(DocumentSettings &doc)
{
    // The bound is included: a row count of 2 blanks entries 0, 1 and 2. The row count itself does
    // not change.
    for (int i = 0; i <= doc.SraidData.rowCount(); ++i)
        doc.SraidData.setEntry(i, kBlank);
}
} // namespace

// Slides keep the start time field usable but lock the clock, date and word fields, which belong
// to the text saver.
void TFCustMenu::SraidClick()
{
    ui->SaverStart->setEnabled(true);
    enableTextSaverFields(false);
    ui->SraidData->show();
    ui->MotionDataPanel->hide();
    showGroupHint();
    DocumentSettings &doc = documentWindow().documentSettings();
    // The document's flag marks the mode as already chosen. The first choice blanks the list and
    // sets the flag; choosing the button again later finds it set and leaves the list alone.
    if (!doc.Sraid) {
        blankSlideList(doc);
        doc.Sraid = true;
    }
}

void TFCustMenu::MotionClick()
{
    ui->SaverStart->setEnabled(true);
    enableTextSaverFields(false);
    ui->SraidData->hide();
    ui->MotionDataPanel->show();
    // Has to follow the show and hide calls above, because it reads their outcome.
    showGroupHint();
    DocumentSettings &doc = documentWindow().documentSettings();
    // Same guard as in SraidClick, but with the Motion flag. It is the slide list that is blanked;
    // the animation entries are not touched here.
    if (!doc.Motion) {
        blankSlideList(doc);
        doc.Motion = true;
    }
}

// Sets the button and the sample together: OkButtonClick reads the colour from the button through
// backColor, BackColorClick from the sample. If only one were changed, the two would store
// different colours.
void TFCustMenu::setBackColor(const QColor &color)
{
    formstyle::setButtonTextColor(ui->BackColor, color);
    QPalette palette = ui->SampleBack->palette();
    palette.setColor(QPalette::Window, color);
    ui->SampleBack->setPalette(palette);
}

QColor TFCustMenu::backColor() const
{
    return formstyle::buttonTextColor(ui->BackColor);
}
