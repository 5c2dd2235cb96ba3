/*
 * Lets the user choose two colours, a font face and a size, and shows them on a sample before they
 * are stored. The constructor prepares the controls, connects the signals and then fills the face
 * list; showing the dialog copies the startup texts into the controls. From then on the controls
 * hold the state: the colours live in the two colour buttons and are read back from there on
 * confirmation. Changes to face and size go through handlers that update the sample, and
 * confirmation hands four texts to the writer passed in.
 */
#include "settings/tbase.h"

#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/wincolor.h"
#include "platform/desktop/appwindow.h"
#include "platform/desktop/dialogservice.h"
#include "platform/desktop/fonts.h"
#include "platform/widgets/numberfield.h"
#include "platform/widgets/uifont.h"
#include "settings/documentwindow.h"
#include "settings/formstyle.h"
#include "ui_tbase.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>

namespace {
const QString kSizeMessage = QStringLiteral("1から1638の間のサイズにしてください.");
} // namespace

TBase::TBase(DocumentWindow &window, ValueWriter writeValue, QWidget *parent)
    : SettingsDialog(window, parent), ui(std::make_unique<Ui::TBase>()), m_writeValue(std::move(writeValue))
{
    ui->setupUi(this);
    setUpForm(QSize(305, 211), ui->OkButton, ui->Button1, ui->Label1, ui->Label2, ui->Label3, ui->GroupBox1,
              ui->FontSample);
    // Black is only the starting value; FormShow replaces it with the startup text colour.
    setTextColor(Qt::black);

    // A combo box of the platform neither completes typed names nor adds them to its list.
    ui->FontName->setCompleter(nullptr);
    ui->UpDown1->setAssociate(ui->FontSize);
    ui->UpDown1->setRange(1, 1638);
    // The size field gets its range and start position before its textChanged signal is connected
    // below, so this set-up cannot run FontSizeChange.
    ui->UpDown1->setPosition(10);
    numberfield::acceptFullWidthDigits(ui->FontSize);

    // The activated signal, like textEdited below, comes only from the user. Filling the list or
    // calling setEditText therefore leaves m_selectedFace alone. The index is stored first because
    // FontNameChange reads it.
    connect(ui->FontName, &QComboBox::activated, this, [this](int index) {
        m_selectedFace = index;
        runHandler([this] { FontNameChange(); });
    });
    connect(ui->FontName->lineEdit(), &QLineEdit::textEdited, this, [this] {
        // Typing into the face box leaves the list without a selected entry.
        m_selectedFace = -1;
        runHandler([this] { FontNameChange(); });
    });
    // Unlike textEdited, textChanged also fires for setText, which FormShow and the range
    // correction in FontSizeChange rely on.
    connect(ui->FontSize, &QLineEdit::textChanged, this, [this] { runHandler([this] { FontSizeChange(); }); });
    connect(ui->MojiColor, &QPushButton::clicked, this, [this] { runHandler([this] { MojiColorClick(); }); });
    connect(ui->BackColor, &QPushButton::clicked, this, [this] { runHandler([this] { BackColorClick(); }); });

    runHandler([this] { FormCreate(); });
}

TBase::~TBase() = default;

void TBase::FormCreate()
{
    QStringList faces = fonts::installedFaceNames();
    // The list is sorted after filling, as a sorted list box orders its items.
    std::stable_sort(faces.begin(), faces.end(), [](const QString &a, const QString &b) {
        // Names that differ only in case compare as equal here, and the stable sort keeps them in
        // the order they were delivered.
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    ui->FontName->addItems(faces);
    // Filling an empty combo box makes its first entry current, but the user has not picked it, so
    // the dialog's own index stays at -1.
    m_selectedFace = -1;
}

void TBase::FormShow()
{
    const StartupSettings &startup = documentWindow().startupSettings();
    setBackgroundColor(fromWinColor(numbers::leadingNumber(startup.IniBackColor)));
    setTextColor(fromWinColor(numbers::leadingNumber(startup.IniFontColor)));
    // This sets the text without picking a list entry. OkButtonClick still stores the name, as it
    // reads the box's current text.
    ui->FontName->setEditText(startup.IniFontName);
    if (ui->FontSize->text() != startup.IniFontSize)
        ui->FontSize->setText(startup.IniFontSize); // runs FontSizeChange
}

void TBase::FontNameChange()
{
    // With -1, after typing, the sample keeps its face; it follows only picks from the list.
    if (m_selectedFace < 0 || m_selectedFace >= ui->FontName->count())
        return;
    QFont font = ui->FontSample->font();
    font.setFamily(ui->FontName->itemText(m_selectedFace));
    ui->FontSample->setFont(font);
    formstyle::fitLabel(ui->FontSample);
}

void TBase::FontSizeChange()
{
    const int n = numbers::leadingNumber(ui->FontSize->text());
    // Zero leaves the sample as it is and shows no message; a QFont point size must be greater
    // than 0.
    if (n == 0)
        return;
    if (n < 1 || n > 1638) {
        documentWindow().dialogService().message(this, kSizeMessage, ApplicationWindow::instance().title(),
                                                 MessageButtons::Ok, MessageIcon::Information);
        // For 2000 the text becomes "1638" and a nested call sets the sample. This call then goes
        // on with n still 2000, which is why the size below is read from the field again.
        ui->FontSize->setText(n < 1 ? QStringLiteral("1") : QStringLiteral("1638")); // runs FontSizeChange again
    }
    QFont font = ui->FontSample->font();
    font.setPointSize(numbers::leadingNumber(ui->FontSize->text()));
    ui->FontSample->setFont(font);
    formstyle::fitLabel(ui->FontSample);
}

// On cancel it returns false and changes neither picked nor m_dialogColor. Both colour buttons
// share that start colour, so a colour chosen for the text is the one offered next for the
// background.
bool TBase::pickColor(QColor &picked)
{
    const std::optional<QColor> color = documentWindow().dialogService().chooseColor(this, m_dialogColor);
    if (!color)
        return false;
    m_dialogColor = *color;
    picked = *color;
    return true;
}

void TBase::MojiColorClick()
{
    QColor color;
    if (pickColor(color))
        setTextColor(color);
}

void TBase::BackColorClick()
{
    QColor color;
    if (pickColor(color))
        setBackgroundColor(color);
}

void TBase::OkButtonClick()
{
    const QString back = QString::number(toWinColor(backgroundColor()));
    const QString text = QString::number(toWinColor(textColor()));
    // The values are written one by one: if the third write raises an error, the first two are
    // already stored. Both colours are converted before the first write.
    m_writeValue(QStringLiteral("BackColor"), back);
    m_writeValue(QStringLiteral("FontSize"), ui->FontSize->text());
    m_writeValue(QStringLiteral("FontColor"), text);
    m_writeValue(QStringLiteral("Font"), ui->FontName->currentText());
}

QColor TBase::textColor() const
{
    return formstyle::buttonTextColor(ui->MojiColor);
}

QColor TBase::backgroundColor() const
{
    return formstyle::buttonTextColor(ui->BackColor);
}

// The button and the sample must change together, because textColor reads only the button while
// the user judges the sample.
void TBase::setTextColor(const QColor &color)
{
    formstyle::setButtonTextColor(ui->MojiColor, color);
    QPalette palette = ui->FontSample->palette();
    palette.setColor(QPalette::WindowText, color);
    ui->FontSample->setPalette(palette);
}

// Same pairing as setTextColor, but the sample area shows the colour through its Window role, not
// WindowText.
void TBase::setBackgroundColor(const QColor &color)
{
    formstyle::setButtonTextColor(ui->BackColor, color);
    QPalette palette = ui->SampleBack->palette();
    palette.setColor(QPalette::Window, color);
    ui->SampleBack->setPalette(palette);
}
