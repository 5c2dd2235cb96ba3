#include "app/tquillora.h"

#include "app/documentguard.h"
#include "app/tver.h"
#include "app/writercommands.h"
#include "document/recoverystore.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/textutil.h"
#include "platform/base/wincolor.h"
#include "platform/desktop/appwindow.h"
#include "platform/desktop/dialogservice.h"
#include "platform/desktop/helpviewer.h"
#include "platform/desktop/keywatch.h"
#include "platform/desktop/windowframe.h"
#include "platform/storage/registry.h"
#include "platform/text/richedit.h"
#include "saver/picturelistseditor.h"
#include "settings/startupstore.h"
#include "settings/tbase.h"
#include "settings/tfcustmenu.h"
#include "ui_tquillora.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

TQuillora::TQuillora(const QuilloraServices &services, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TQuillora>()), m_services(services)
{
    // The resources live in a static library: without this reference the linker drops them.
    Q_INIT_RESOURCE(resources);
    ui->setupUi(this);
    Memo1 = ui->Memo1;
    ShadowMemo = ui->ShadowMemo;
    FileMenuBar = ui->FileMenuBar;
    FontName = ui->FontName;
    FontSize = ui->FontSize;
    UpDown1 = ui->UpDown1;
    BoldButton = ui->BoldButton;
    ItalicButton = ui->ItalicButton;
    UnderlineButton = ui->UnderlineButton;
    MColorButtonClick = ui->MColorButtonClick;
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    setWindowIcon(QIcon(QStringLiteral(":/icon.ico")));
    m_frame = new OuterFrame(this);
    // The taskbar state a window manager takes from a mapped window only is sent again then.
    connect(m_frame, &OuterFrame::mapped, this, [] { ApplicationWindow::instance().reapply(); });
    // The start place is the outer frame's.
    setOuterBounds(QRect(67, 113, 435, 300));
    // A press on the toolbar panel is the panel's own, not the window's: it must not move it.
    FileMenuBar->setAttribute(Qt::WA_NoMousePropagation);
    QPalette black = ShadowMemo->palette();
    black.setColor(QPalette::Window, Qt::black);
    ShadowMemo->setPalette(black);
    ShadowMemo->setMouseTracking(true);
    ShadowMemo->hide();

    buildPopupMenu();
    loadBuiltInPictures();
    connectHandlers();
    connectToolbar();
    connectSaver();
    m_writer = new WriterCommands(*this);

    ApplicationWindow::instance().attach(this);
    m_guard = new DocumentGuard(*this, m_services.stateFolder.isEmpty() ? recovery::defaultStateFolder()
                                                                        : m_services.stateFolder);
    Timer1->start(1000);
    runHandler([this] { FormCreate(); });
    if (!handedOver())
        runHandler([this] { m_guard->offerRecovery(m_services.arguments.value(0)); });
}

bool TQuillora::handedOver() const
{
    return m_guard->handedOver();
}

TQuillora::~TQuillora() = default;

QAction *TQuillora::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

QMenu *TQuillora::menu(const QString &name) const
{
    return findChild<QMenu *>(name);
}

bool TQuillora::runHandler(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const SilentAbort &) {
        return false;
    } catch (const AppError &error) {
        dialogs().showError(this, error.message());
        return false;
    } catch (const std::exception &error) {
        dialogs().showError(this, QString::fromLocal8Bit(error.what()));
        return false;
    }
}

void TQuillora::buildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [](QMenu *menu, const char *name, const QString &text) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    auto separator = [](QMenu *menu, const char *name) {
        menu->addSeparator()->setObjectName(QString::fromLatin1(name));
    };
    auto submenu = [](QMenu *parent, const char *name, const QString &text) {
        QMenu *menu = parent->addMenu(text);
        menu->setObjectName(QString::fromLatin1(name));
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        return menu;
    };

    PopupItems &p = m_popup;
    p.MenuItem1 = submenu(PopupMenu1, "MenuItem1", QStringLiteral("ファイル"));
    p.MenuItem2 = item(p.MenuItem1, "MenuItem2", QStringLiteral("新規作成"));
    p.MenuItem3 = item(p.MenuItem1, "MenuItem3", QStringLiteral("開く"));
    p.MenuItem4 = submenu(p.MenuItem1, "MenuItem4", QStringLiteral("開き直す"));
    p.OldName[0] = item(p.MenuItem4, "OldName11", QStringLiteral("なし"));
    const char *hiddenRecent[] = {"OldName21", "OldName31", "OldName41", "OldName51"};
    for (size_t i = 1; i < p.OldName.size(); ++i) {
        p.OldName[i] = item(p.MenuItem4, hiddenRecent[i - 1], QString::fromLatin1(hiddenRecent[i - 1]));
        p.OldName[i]->setVisible(false);
    }
    separator(p.MenuItem1, "MenuItem5");
    p.MenuItem6 = item(p.MenuItem1, "MenuItem6", QStringLiteral("上書き保存"));
    p.MenuItem7 = item(p.MenuItem1, "MenuItem7", QStringLiteral("名前を付けて保存"));

    p.K8 = submenu(PopupMenu1, "K8", QStringLiteral("編集"));
    p.K11 = item(p.K8, "K11", QStringLiteral("元に戻す"));
    separator(p.K8, "N9");
    p.K12 = item(p.K8, "K12", QStringLiteral("切り取り"));
    p.K13 = item(p.K8, "K13", QStringLiteral("コピー"));
    p.K14 = item(p.K8, "K14", QStringLiteral("貼り付け"));
    separator(p.K8, "N10");
    p.K9 = item(p.K8, "K9", QStringLiteral("文字フォント"));

    separator(PopupMenu1, "N8");
    p.CustMenu = item(PopupMenu1, "CustMenu", QStringLiteral("ﾒﾆｭｰ表示切替"));
    QFont bold = p.CustMenu->font();
    bold.setBold(true); // the menu's default item
    p.CustMenu->setFont(bold);
    PopupMenu1->setDefaultAction(p.CustMenu);
    p.ToolBar2 = item(PopupMenu1, "ToolBar2", QStringLiteral("ﾂｰﾙﾊﾞｰ表示切替"));
    p.waku1 = item(PopupMenu1, "waku1", QStringLiteral("ﾌｫｰﾑ表示切替"));
    for (QAction *a : {p.CustMenu, p.ToolBar2, p.waku1}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    separator(PopupMenu1, "MenuItem8");
    p.MenuItem9 = item(PopupMenu1, "MenuItem9", QStringLiteral("文書設定"));
    separator(PopupMenu1, "N5");
    p.Exit2 = item(PopupMenu1, "Exit2", QStringLiteral("終了（&X）"));

    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(Memo1->viewport()->mapToGlobal(pos)); });
}

TQuillora::RecentItems TQuillora::fileMenuRecentItems() const
{
    return {ui->OldName1, ui->OldName2, ui->OldName3, ui->OldName4, ui->OldName5};
}

void TQuillora::connectHandlers()
{
    // One handler serves a main-menu item and its context-menu twin.
    auto bind = [this](std::initializer_list<QAction *> actions, void (TQuillora::*handler)()) {
        for (QAction *a : actions)
            connect(a, &QAction::triggered, this,
                    [this, handler] { runHandler([this, handler] { (this->*handler)(); }); });
    };
    const PopupItems &p = m_popup;
    bind({ui->New1, p.MenuItem2}, &TQuillora::New1Click);
    bind({ui->Open1, p.MenuItem3}, &TQuillora::Open1Click);
    bind({ui->Save1, p.MenuItem6}, &TQuillora::Save1Click);
    bind({ui->SaveAs1, p.MenuItem7}, &TQuillora::SaveAs1Click);
    bind({ui->Exit1, p.Exit2}, &TQuillora::Exit1Click);
    bind({ui->Undo1, p.K11}, &TQuillora::Undo1Click);
    bind({ui->Cut1, p.K12}, &TQuillora::Cut1Click);
    bind({ui->Copy1, p.K13}, &TQuillora::Copy1Click);
    bind({ui->Paste1, p.K14}, &TQuillora::Paste1Click);
    bind({ui->K7, p.K9}, &TQuillora::K7Click);
    bind({ui->K2}, &TQuillora::K2Click);
    bind({ui->K3, p.MenuItem9}, &TQuillora::K3Click);
    bind({ui->CustMenu1, p.CustMenu}, &TQuillora::CustMenu1Click);
    bind({ui->ToolBar1, p.ToolBar2}, &TQuillora::ToolBar1Click);
    bind({ui->waku2, p.waku1}, &TQuillora::waku2Click);
    bind({ui->K6}, &TQuillora::K6Click);
    bind({ui->About1}, &TQuillora::About1Click);

    const RecentItems fileItems = fileMenuRecentItems();
    for (size_t i = 0; i < fileItems.size(); ++i) {
        const int entry = static_cast<int>(i) + 1;
        for (QAction *a : {fileItems[i], p.OldName[i]})
            connect(a, &QAction::triggered, this,
                    [this, entry] { runHandler([this, entry] { OldNameClick(entry); }); });
    }
    addReopenMenu();
    for (QMenu *m : {ui->File1, p.MenuItem1})
        connect(m, &QMenu::aboutToShow, this, [this] { runHandler([this] { File1Click(); }); });

    // The toggle and edit actions are reachable by their shortcuts while the menu bar is hidden.
    addActions({ui->New1, ui->Open1, ui->Save1});

    connect(Memo1, &RichEdit::keyDown, this, [this] { runHandler([this] { Memo1KeyDown(); }); });
    // Keys taken by an input method reach the editor as its events instead of key presses.
    connect(Memo1, &RichEdit::inputMethodKey, this, [this] { runHandler([this] { Memo1KeyDown(); }); });
    // Keys an input method keeps to itself are activity too; X11 shows them to us first.
    connect(
        new KeyPressWatch(this), &KeyPressWatch::keyPressed, this, [this] { runHandler([this] { Memo1KeyDown(); }); },
        Qt::QueuedConnection);
    connect(Memo1, &RichEdit::filesDropped, this,
            [this](const QStringList &paths) { runHandler([this, paths] { FilesDropped(paths); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { runHandler([this] { Timer1Timer(); }); });
}

void TQuillora::loadBuiltInPictures()
{
    for (int i = 1; i <= 7; ++i)
        Image[static_cast<size_t>(i)] = QImage(QStringLiteral(":/pictures/builtin%1.bmp").arg(i));
}

// ---- start-up ----

void TQuillora::FormCreate()
{
    TicksPerMinute = 60;
    Saver.TicksPerMinute = TicksPerMinute;
    InitSaverState(Saver);
    Memo1->clear();
    Memo1->setPlainTextMode(false);
    SetDocumentTitle(QStringLiteral("無題"));
    DefFileName = QStringLiteral("無題.rtf");
    FillFontList();
    ShadowMemo->hide();
    Memo1->setModified(false);
    LoadStartupSettings();
    Settings.CurBackColor = Startup.IniBackColor;
    Memo1->setBackgroundColor(fromWinColor(numbers::leadingNumber(Settings.CurBackColor)));
    LoadDocument(m_services.arguments.value(0));
}

void TQuillora::FormShow()
{
    if (FontSize->text() != Startup.IniFontSize)
        FontSize->setText(Startup.IniFontSize); // runs FontSizeChange through the change signal
    else
        FontSizeChange();
    applyTaskbar();
}

void TQuillora::FormActivate()
{
    Memo1->setFocus();
}

void TQuillora::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The frame toggle re-shows the window; only the first showing is the form's OnShow.
    if (!m_shownOnce) {
        m_shownOnce = true;
        runHandler([this] { FormShow(); });
    }
    ApplicationWindow::instance().reapply();
}

void TQuillora::setOuterBounds(const QRect &outer)
{
    m_frame->setBounds(outer);
}

QRect TQuillora::outerBounds() const
{
    return m_frame->bounds();
}

void TQuillora::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (!isActiveWindow()) {
        // Left for a window of ours, or for another application (no active window of ours).
        m_activateIntoEditor = QApplication::activeWindow() != nullptr;
        return;
    }
    // Coming back from another application leaves the focus where the user had it.
    if (m_activateIntoEditor)
        FormActivate();
}

void TQuillora::closeEvent(QCloseEvent *event)
{
    // A composition still open is text the user typed: the save question must see it.
    Memo1->commitComposition();
    bool accept = false;
    runHandler([&] { accept = FormCloseQuery(); });
    if (accept) {
        m_guard->documentClosed();
        // The help viewer does not outlive the window it helps with.
        HelpViewer::closeViewer();
        event->accept();
    } else
        event->ignore();
}

void TQuillora::Exit1Click()
{
    close();
}

void TQuillora::stopTimer()
{
    Timer1->setInterval(0);
    Timer1->stop();
}

void TQuillora::restartTimer()
{
    Timer1->start(numbers::strictNumber(Settings.SaverIntrvalP));
    ShadowMemo->hide();
}

TQuillora::TimerPause::~TimerPause()
{
    try {
        m_window.restartTimer();
    } catch (...) {
        // The timer period is a constant text; nothing to report from a destructor.
        m_window.Timer1->start(1000);
        m_window.ShadowMemo->hide();
    }
}

void TQuillora::RunDialog(const std::function<QDialog *(QWidget *parent)> &create)
{
    TimerPause pause(*this);
    std::unique_ptr<QDialog> dialog(create(this));
    dialog->exec();
}

void TQuillora::K2Click()
{
    RunDialog([this](QWidget *parent) {
        auto writeValue = [this](const QString &name, const QString &value) {
            RegistryStore(registryPath()).writeString(kStartupKey, name, value);
        };
        return new TBase(*this, writeValue, parent);
    });
}

void TQuillora::K3Click()
{
    RunDialog([this](QWidget *parent) {
        auto *dialog = new TFCustMenu(*this, PictureLoader, parent);
        new PictureListsEditor(*dialog);
        return dialog;
    });
}

void TQuillora::About1Click()
{
    RunDialog([](QWidget *parent) { return new TVer(parent); });
}

void TQuillora::K6Click()
{
    // Non-modal, in its own window: the timer keeps running while help is open.
    HelpViewer::showHelpTopics(QStringLiteral("Quill2.HLP"), this);
}

void TQuillora::Memo1KeyDown()
{
    NoteUserActivity();
}

// ---- window move: a left press on the window's own area drags the window ----

void TQuillora::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QMainWindow::mousePressEvent(event);
        return;
    }
    QWidget *under = childAt(event->position().toPoint());
    const bool ownArea = !under || under == centralWidget() || under == ui->EditorArea;
    if (!ownArea) {
        QMainWindow::mousePressEvent(event);
        return;
    }
    if (windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    // No window manager to move us: follow the mouse until the button is released.
    m_manualMove = true;
    m_moveOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void TQuillora::mouseMoveEvent(QMouseEvent *event)
{
    if (m_manualMove && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_moveOffset);
        event->accept();
        return;
    }
    QMainWindow::mouseMoveEvent(event);
}

void TQuillora::mouseReleaseEvent(QMouseEvent *event)
{
    m_manualMove = false;
    QMainWindow::mouseReleaseEvent(event);
}

// ---- appearance toggles ----

void TQuillora::CustMenu1Click()
{
    const bool v = !Settings.FileMenuOn;
    m_popup.CustMenu->setChecked(v);
    ui->CustMenu1->setChecked(v);
    Settings.FileMenuOn = v;
    // The menu bar stays attached; with its four menus hidden it offers nothing.
    for (QMenu *m : {ui->File1, ui->Edit1, ui->K1, ui->KH1})
        m->menuAction()->setVisible(v);
}

void TQuillora::ToolBar1Click()
{
    const bool v = !Settings.ToolBar3;
    FileMenuBar->setVisible(v);
    ui->ToolBar1->setChecked(v);
    m_popup.ToolBar2->setChecked(v);
    Settings.ToolBar3 = v;
}

void TQuillora::waku2Click()
{
    const bool c = Settings.WindowWaku;
    // The outer place and size stay: with the frame gone the client takes its place, and back.
    const QRect outer = m_frame->bounds();
    const bool wasVisible = isVisible();
    const bool inPlace = wasVisible && m_frame->decorationsChangeInPlace();
    if (inPlace) {
        // The window manager takes the new decorations on the mapped window: no unmap and map
        // again, so no race with it over the frame, and the keyboard stays.
        const Qt::WindowFlags flags = c ? windowFlags() | Qt::FramelessWindowHint
                                        : windowFlags() & ~Qt::FramelessWindowHint;
        overrideWindowFlags(flags);
        windowHandle()->setFlags(flags);
        m_frame->setBoundsAfterFrameChange(outer);
    } else {
        setWindowFlag(Qt::FramelessWindowHint, c);
        m_frame->setBounds(outer);
    }
    if (wasVisible && !inPlace) {
        show();
        // Shown anew, the window must take the keyboard again, with or without a window manager.
        m_frame->activate();
    }
    m_popup.waku1->setChecked(!c);
    ui->waku2->setChecked(!c);
    Settings.WindowWaku = !c;
}

void TQuillora::applyTaskbar()
{
    ApplicationWindow::instance().setTaskbarButtonShown(Settings.TaskBar1);
}

void TQuillora::ResetDocumentSettings()
{
    Settings.resetSaverValues();
    restoreSaverPicture(1);
    Settings.FileMenuOn = !Settings.FileMenuOn;
    CustMenu1Click();
    Settings.ToolBar3 = !Settings.ToolBar3;
    ToolBar1Click();
    Memo1->setWordWrap(Settings.TextRiturn);
}

void TQuillora::setEditorWordWrap(bool on)
{
    Memo1->setWordWrap(on);
}

void TQuillora::setEditorBackground(int winColor)
{
    Memo1->setBackgroundColor(fromWinColor(winColor));
}

QImage TQuillora::builtInPicture(int k) const
{
    return (k >= 1 && k <= 7) ? Image[static_cast<size_t>(k)] : QImage();
}
