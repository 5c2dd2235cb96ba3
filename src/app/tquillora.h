#pragma once

#include "document/recentfiles.h"
#include "platform/encoding/codec.h"
#include "saver/saverstate.h"
#include "settings/documentsettings.h"
#include "settings/documentwindow.h"
#include "settings/startupsettings.h"

#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QPoint>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class DocumentGuard;
class DialogService;
class QAction;
class QComboBox;
class QDialog;
class QFrame;
class QLineEdit;
class QMenu;
class OuterFrame;
class QTimer;
class QToolButton;
class RichEdit;
class SaverPanel;
class UpDown;
class WriterCommands;

namespace Ui {
class TQuillora;
}

// What the main window needs from outside: the dialogs, the clock, the per-user registry store,
// the executable to start new instances with, and the command-line arguments.
struct QuilloraServices {
    DialogService *dialogs = nullptr;
    Clock *clock = nullptr;
    QString registryPath;
    QString executablePath;
    QStringList arguments; // the document path, if any, without enclosing quotes
    // Starts a new instance of program with exactly these arguments; process::startProgram
    // when unset.
    std::function<void(const QString &program, const QStringList &arguments)> startInstance;
    // Where recovery copies and the locks of open documents live; recovery::defaultStateFolder()
    // when empty.
    QString stateFolder;
};

// The one main window of a process: it owns the document editor, the saver panel, the timer,
// the settings records and the window's own fields. Handlers keep the names the forms bind;
// each is thin and calls plain code in the layers below.
class TQuillora final : public QMainWindow, public DocumentWindow {
    Q_OBJECT
public:
    // A recent-file entry's menu items, entry k at index k - 1.
    using RecentItems = std::array<QAction *, recentfiles::kMenuSize>;

    explicit TQuillora(const QuilloraServices &services, QWidget *parent = nullptr);
    ~TQuillora() override;

    // ---- own fields ----
    QString CurFileName;
    QString DefFileName;
    QString SettingsExt;
    QString SettingsFileName;
    recentfiles::RecentList RecentFiles; // entries 1..6 at indexes 0..5
    int TicksPerMinute = 0;
    bool SyncingToolbar = false;

    // ---- records ----
    DocumentSettings Settings;
    StartupSettings Startup;
    SaverState Saver;
    QString Position = QStringLiteral("1"); // slot being chosen in the picture-lists editor
    QString OfSet = QStringLiteral("0");    // offset of the editor's four slots
    // The seven built-in pictures; index 0 unused.
    std::array<QImage, 8> Image;

    // ---- controls ----
    RichEdit *Memo1;
    QFrame *ShadowMemo;
    QFrame *FileMenuBar;
    QComboBox *FontName;
    QLineEdit *FontSize;
    UpDown *UpDown1;
    QToolButton *BoldButton;
    QToolButton *ItalicButton;
    QToolButton *UnderlineButton;
    QToolButton *MColorButtonClick;
    QTimer *Timer1;
    QMenu *PopupMenu1;
    // Menu items and menus found by object name, for tests; the window's own code reaches them
    // through the form's members and m_popup, which the compiler checks.
    QAction *action(const QString &name) const;
    QMenu *menu(const QString &name) const;

    DialogService &dialogs() const { return *m_services.dialogs; }
    Clock &clock() const { return *m_services.clock; }
    const QuilloraServices &services() const { return m_services; }

    // ---- DocumentWindow ----
    DocumentSettings &documentSettings() override { return Settings; }
    const StartupSettings &startupSettings() const override { return Startup; }
    DialogService &dialogService() const override { return dialogs(); }
    void setEditorWordWrap(bool on) override;
    void setEditorBackground(int winColor) override;
    QString &positionText() override { return Position; }
    QString &offsetText() override { return OfSet; }
    QImage builtInPicture(int k) const override;
    void restoreSaverPicture(int k) override;

    // Runs a handler the way the platform runs event handlers: an AppError ends it and is shown
    // in the standard error box; a SilentAbort ends it quietly. Returns false when it ended early.
    bool runHandler(const std::function<void()> &handler);

    // ---- start-up and window (tquillora.cpp) ----
    void FormCreate();
    void FormShow();
    void FormActivate();
    void Exit1Click();
    void K2Click();
    void K3Click();
    void About1Click();
    void K6Click();
    void Memo1KeyDown();
    // Stops Timer1, runs the dialog modally, destroys it, restarts Timer1 and hides ShadowMemo.
    void RunDialog(const std::function<QDialog *(QWidget *parent)> &create);
    void stopTimer();
    void restartTimer();
    // Stops Timer1 for the life of a command and restarts it however the command ends.
    class TimerPause final {
    public:
        explicit TimerPause(TQuillora &window) : m_window(window) { m_window.stopTimer(); }
        ~TimerPause();
        TimerPause(const TimerPause &) = delete;
        TimerPause &operator=(const TimerPause &) = delete;

    private:
        TQuillora &m_window;
    };

    // ---- appearance toggles (tquillora.cpp) ----
    void CustMenu1Click() override;
    void ToolBar1Click() override;
    void waku2Click() override;
    void applyTaskbar() override;
    void ResetDocumentSettings();

    // ---- documents, settings file, startup settings, recent files (tquillora_files.cpp) ----
    void SetDocumentTitle(const QString &path);
    void LoadDocument(const QString &arg);
    void New1Click();
    void Open1Click();
    // Files dropped from a file manager open as Open opens a file: each in a new instance.
    void FilesDropped(const QStringList &paths);
    void Save1Click();
    void SaveAs1Click();
    bool FormCloseQuery();
    void AskSaveChanges();
    void LoadStartupSettings();
    void ReadSettingsFile();
    void WriteSettingsFile();
    void File1Click();
    void AddRecentFile(const QString &path);
    void OldNameClick(int entry);
    // ---- the kind and encoding of text files (tquillora_textfiles.cpp) ----
    // 文字コードを指定して開き直す: reads the document again as plain text in the encoding chosen.
    void ReopenAsClick(codec::TextEncoding::Charset charset);
    // Starts a further instance of this program; the document path, when there is one, is its
    // one argument, passed as it is (no shell, no command line parsed again).
    void StartInstance(const QString &documentPath = QString());
    // Places the window by its outer frame, limited to the screens' available area. Where the
    // frame is not known yet (not mapped under a window manager) the bounds wait until it is.
    void setOuterBounds(const QRect &outer);
    // The outer frame as measured, or the bounds still waiting to be applied.
    QRect outerBounds() const;
    OuterFrame *outerFrame() const { return m_frame; }
    // The per-user registry store's file.
    QString registryPath() const;
    // The recovery copy, the watch on the document's file and the open-document lock.
    DocumentGuard &guard() const { return *m_guard; }
    // Another editor that had the document open came forward instead: this one is to end.
    bool handedOver() const;

    // ---- toolbar and edit commands (tquillora_toolbar.cpp) ----
    void FillFontList();
    void Memo1SelectionChange();
    void BoldButtonClick();
    void ItalicButtonClick();
    void UnderlineButtonClick();
    void MColorButtonClickClick();
    void FontSizeChange();
    void FontNameChange();
    void K7Click();
    void Undo1Click();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();

    // ---- saver (tquillora_saver.cpp) ----
    void Timer1Timer();
    void NoteUserActivity();
    void ShadowMemoMouseMove();
    // Reads a picture file for the saver displays; raises AppError when it cannot.
    std::function<QImage(const QString &path, bool transparent)> PictureLoader;
    // The labels Vtime, Vday, Vmessage and pictures Img1..Img7 of ShadowMemo, and its display steps.
    SaverPanel *saverPanel() const { return m_saverPanel; }

    // Find and replace, printing, alignment, the status bar and the other writer's commands.
    WriterCommands *writer() const { return m_writer; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The context menu PopupMenu1's menus and items (its separators aside), kept as built.
    struct PopupItems {
        QMenu *MenuItem1 = nullptr; // ファイル
        QAction *MenuItem2 = nullptr;
        QAction *MenuItem3 = nullptr;
        QMenu *MenuItem4 = nullptr; // 開き直す
        RecentItems OldName{};      // OldName11, OldName21, .. OldName51
        QAction *MenuItem6 = nullptr;
        QAction *MenuItem7 = nullptr;
        QMenu *K8 = nullptr; // 編集
        QAction *K11 = nullptr;
        QAction *K12 = nullptr;
        QAction *K13 = nullptr;
        QAction *K14 = nullptr;
        QAction *K9 = nullptr;
        QAction *CustMenu = nullptr;
        QAction *ToolBar2 = nullptr;
        QAction *waku1 = nullptr;
        QAction *MenuItem9 = nullptr;
        QAction *Exit2 = nullptr;
    };

    void buildPopupMenu();
    // The File menu's recent entries OldName1..OldName5.
    RecentItems fileMenuRecentItems() const;
    void connectHandlers();
    void connectToolbar();
    void connectSaver();
    void loadBuiltInPictures();

    // ---- toolbar (tquillora_toolbar.cpp) ----
    int selectedFontEntry() const;
    QColor m_lastTextColor = Qt::black;                   // where the colour dialog starts
    std::array<int, 3> m_lastSyncedSelection{-1, -1, -1}; // anchor, position, revision last shown

    // ---- recent files (tquillora_files.cpp) ----
    void showRecentMenus(const recentfiles::MenuState &state);

    std::unique_ptr<Ui::TQuillora> ui;
    PopupItems m_popup;
    QuilloraServices m_services;
    recentfiles::MenuCaptions m_recentCaptions; // the recent entries' menu captions, as stored
    OuterFrame *m_frame = nullptr;
    // Whether the next activation puts the focus into the editor: the window became inactive for
    // another window of this application (a dialog, a message box), not for another application.
    bool m_activateIntoEditor = true;
    QString m_saveDialogFileName; // what the save dialog's name box held when it last closed
    QString m_unreadSettingsFile; // a settings file that exists but could not be read
    // ---- text files (tquillora_textfiles.cpp) ----
    void addReopenMenu();
    // Before a plain-text save: asks about formatting the text would lose (once per document)
    // and about characters the file's encoding cannot hold. Raises SilentAbort when the user
    // keeps the editor; returns false when the document was saved as RTF instead.
    bool confirmPlainTextSave();
    bool m_textFileEncoding = false; // the encoding is a text file's own, which only the user changes
    bool m_formattingLossAccepted = false;
    bool m_shownOnce = false;
    bool m_manualMove = false;
    QPoint m_moveOffset;
    SaverPanel *m_saverPanel = nullptr;
    DocumentGuard *m_guard = nullptr;
    WriterCommands *m_writer = nullptr;
};
