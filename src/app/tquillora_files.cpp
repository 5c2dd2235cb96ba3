// Documents, the settings file, the startup settings and the recent files of the main window.
#include "app/tquillora.h"

#include "app/documentguard.h"
#include "app/keptparts.h"

#include "platform/base/errors.h"
#include "platform/base/filenames.h"
#include "platform/base/numbers.h"
#include "platform/base/textutil.h"
#include "platform/base/wincolor.h"
#include "platform/desktop/appwindow.h"
#include "platform/desktop/dialogservice.h"
#include "platform/desktop/process.h"
#include "platform/encoding/codec.h"
#include "platform/storage/registry.h"
#include "platform/text/richedit.h"
#include "settings/settingsfile.h"
#include "settings/startupstore.h"
#include "ui_tquillora.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include <optional>
#include <sys/stat.h>

namespace {
const QString kUntitled = QStringLiteral("無題");
const QString kProductCaption = QStringLiteral("ぱるもん Quillora");

// A name whose bytes are not UTF-8 is most likely Shift_JIS (old Japanese archives): shown so.
QString readableName(const QString &name)
{
    if (!filenames::hasRawBytes(name))
        return name;
    return codec::fromCp932(filenames::toBytes(name), codec::Undecodable::Replace);
}
} // namespace

void TQuillora::SetDocumentTitle(const QString &path)
{
    const QString name = readableName(textutil::fileNamePart(path));
    ApplicationWindow::instance().setTitle(name);
    setWindowTitle(QStringLiteral("%1  -  %2").arg(name, kProductCaption));
    CurFileName = path;
}

void TQuillora::LoadDocument(const QString &arg)
{
    // Linux file names are case-sensitive: the path is kept as given, but made absolute, so that
    // the title, Save As, the recent files and the settings file all name the real file.
    const QString path = arg.isEmpty() || QDir::isAbsolutePath(arg)
                             ? arg
                             : QDir::cleanPath(QDir::current().absoluteFilePath(arg));
    if (path.isEmpty())
        return;
    if (m_guard->handOverIfOpenElsewhere(path))
        throw SilentAbort();
    TimerPause pause(*this);
    Saver.IdleCount = 0;
    Memo1->setPlainTextMode(false);
    // A text file stays a text file: Save writes it back as text, in its encoding.
    const bool text = Memo1->loadFromFile(path);
    Memo1->setPlainTextMode(text);
    m_textFileEncoding = text;
    m_formattingLossAccepted = false;
    SetDocumentTitle(path);
    Memo1->setModified(false);
    DefFileName = path;
    m_guard->documentRead(path);
    // The recent list lives in the per-user store; when that cannot be written (a read-only
    // home) the document still gets its own settings, and the failure is reported after them.
    std::optional<AppError> registryFailure;
    try {
        AddRecentFile(path);
    } catch (const AppError &error) {
        registryFailure = error;
    }
    ReadSettingsFile();
    // The caret is at the start of the new document without having moved: the toolbar would go
    // on showing the startup face and size until it does.
    Memo1SelectionChange();
    if (registryFailure)
        throw *registryFailure;
}

void TQuillora::New1Click()
{
    StartInstance();
}

void TQuillora::Open1Click()
{
    TimerPause pause(*this);
    // The document here keeps its kind: turning plain-text mode off would write a text file
    // that this instance holds as Rich Text Format on its next Save.
    FileDialogSetup setup;
    setup.defaultExt = QStringLiteral("rtf");
    setup.filter = QStringLiteral("ﾘｯﾁﾃｷｽﾄ形式(*.rtf) & ﾃｷｽﾄﾌｧｲﾙ(*.txt)|*.rtf;*.txt|ﾘｯﾁﾃｷｽﾄ形式(*.rtf)|*.rtf|"
                                  "ﾃｷｽﾄﾌｧｲﾙ(*.txt)|*.txt|すべてのファイル ( *.* )|*.*");
    const std::optional<FileChoice> choice = dialogs().openFile(this, setup);
    if (!choice)
        return;
    DefFileName = choice->path;
    AddRecentFile(choice->path);
    AskSaveChanges();
    DefFileName = u'"' + DefFileName + u'"';
    StartInstance(choice->path);
}

void TQuillora::FilesDropped(const QStringList &paths)
{
    TimerPause pause(*this);
    for (const QString &path : paths) {
        DefFileName = path;
        AddRecentFile(path);
        AskSaveChanges();
        DefFileName = u'"' + path + u'"';
        StartInstance(path);
    }
}

void TQuillora::Save1Click()
{
    TimerPause pause(*this);
    const LosingPartsChoice choice = CurFileName == kUntitled || Memo1->plainTextMode()
                                         ? LosingPartsChoice::Save
                                         : askBeforeLosingParts(dialogs(), this, *Memo1->document(), CurFileName);
    if (choice == LosingPartsChoice::Cancel)
        throw SilentAbort();
    if (CurFileName == kUntitled || choice == LosingPartsChoice::SaveAs) {
        SaveAs1Click();
    } else {
        m_guard->confirmOverwrite(CurFileName);
        if (confirmPlainTextSave()) {
            Memo1->saveToFile(CurFileName);
            Memo1->setModified(false);
            m_textFileEncoding = m_textFileEncoding || Memo1->plainTextMode();
            m_guard->documentSaved(CurFileName);
        }
    }
    DefFileName = m_saveDialogFileName;
    WriteSettingsFile();
}

void TQuillora::SaveAs1Click()
{
    TimerPause pause(*this);
    FileDialogSetup setup;
    setup.fileName = DefFileName;
    setup.filter = QStringLiteral("ﾘｯﾁﾃｷｽﾄ形式(*.rtf)|*.rtf|ﾃｷｽﾄﾌｧｲﾙ(*.txt)|*.txt");
    setup.filterExtensions = {QStringLiteral("rtf"), QStringLiteral("txt")};
    setup.promptOverwrite = true;
    setup.promptCreate = true;
    m_saveDialogFileName = setup.fileName;
    const std::optional<FileChoice> choice = dialogs().saveFile(this, setup);
    if (!choice)
        return;
    const int type = choice->filterIndex;
    const QString chosen = withDefaultExtension(choice->path, setup.filterExtensions.value(type - 1));
    m_saveDialogFileName = chosen;
    if (type == 2)
        Memo1->setPlainTextMode(true);
    const QString ending = textutil::lowerAscii(chosen.right(3));
    if (type == 1)
        Memo1->setPlainTextMode(ending != QLatin1String("rtf"));
    DefFileName = chosen;
    if (Memo1->plainTextMode()) {
        // Text was chosen with the file type, formatting and all; only the user changes a text
        // file's encoding.
        m_formattingLossAccepted = true;
        if (m_textFileEncoding)
            confirmPlainTextSave();
    }
    Memo1->saveToFile(chosen);
    m_textFileEncoding = m_textFileEncoding || Memo1->plainTextMode();
    AddRecentFile(DefFileName);
    SetDocumentTitle(chosen);
    WriteSettingsFile();
    Memo1->setModified(false);
    m_guard->documentSaved(chosen);
}

bool TQuillora::FormCloseQuery()
{
    if (CurFileName != kUntitled)
        WriteSettingsFile();
    AskSaveChanges();
    return true;
}

void TQuillora::AskSaveChanges()
{
    if (!Memo1->modified())
        return;
    const QString text =
        QStringLiteral("%1  は更新されています。保存しますか？").arg(textutil::fileNamePart(CurFileName));
    const MessageAnswer answer = dialogs().message(this, text, QStringLiteral("ぱるもんQuillorra"),
                                                   MessageButtons::YesNoCancel, MessageIcon::Question);
    if (answer == MessageAnswer::Cancel)
        throw SilentAbort();
    if (answer == MessageAnswer::Yes)
        Save1Click();
    TextAttributes attributes = Memo1->selAttributes();
    attributes.style &= ~(TextAttributes::Bold | TextAttributes::Italic | TextAttributes::Underline);
    Memo1->setSelStyle(attributes.style);
    Memo1->setSelColor(fromWinColor(numbers::leadingNumber(Startup.IniFontColor)));
}

void TQuillora::StartInstance(const QString &documentPath)
{
    // The path goes to the new process as its own argv entry: composed into a command line and
    // split again, a name holding '"' would become options of the new instance.
    // A relative name (from the recent list) is made absolute, so that one starting with '-' is
    // not taken by the toolkit as one of its options.
    QStringList arguments;
    if (!documentPath.isEmpty())
        arguments << (QDir::isRelativePath(documentPath) ? QDir::current().absoluteFilePath(documentPath)
                                                         : documentPath);
    if (m_services.startInstance)
        m_services.startInstance(m_services.executablePath, arguments);
    else
        process::startProgram(m_services.executablePath, arguments);
}

QString TQuillora::registryPath() const
{
    return m_services.registryPath.isEmpty() ? RegistryStore::defaultPath() : m_services.registryPath;
}

void TQuillora::LoadStartupSettings()
{
    const RegistryStore store(registryPath());
    // A value of another type stops the load here, with the fields read so far kept.
    loadStartupSettings(store, Startup);
    FontName->setEditText(Startup.IniFontName);
    FontSize->setText(Startup.IniFontSize);
    Memo1->setDefaultAttributes(fromWinColor(numbers::leadingNumber(Startup.IniFontColor)), Startup.IniFontName,
                                numbers::leadingNumber(Startup.IniFontSize));
    ResetDocumentSettings();
}

namespace {
// The window side of reading a settings file.
class SettingsFileWindow final : public WindowActions {
public:
    explicit SettingsFileWindow(TQuillora &window) : m_window(window) {}
    void toggleToolBar() override { m_window.ToolBar1Click(); }
    void setWordWrap(bool on) override { m_window.Memo1->setWordWrap(on); }
    void setBounds(const WindowBounds &bounds) override
    {
        m_window.setOuterBounds(QRect(bounds.left, bounds.top, bounds.width, bounds.height));
    }
    void setBackColor(int color) override { m_window.Memo1->setBackgroundColor(fromWinColor(color)); }
    void toggleMenuBar() override { m_window.CustMenu1Click(); }
    void toggleFrame() override { m_window.waku2Click(); }

private:
    TQuillora &m_window;
};
} // namespace

void TQuillora::ReadSettingsFile()
{
    SettingsExt = kSettingsExt;
    SettingsFileName = settingsFileNameFor(CurFileName);
    SettingsFileWindow window(*this);
    // A settings file that is there but could not be read is not written over with settings
    // that did not come from it.
    const bool read = readSettingsFile(SettingsFileName, Settings, window);
    struct stat st {};
    const bool regular = ::lstat(filenames::toBytes(SettingsFileName).constData(), &st) == 0 && S_ISREG(st.st_mode);
    m_unreadSettingsFile = !read && regular ? SettingsFileName : QString();
}

void TQuillora::WriteSettingsFile()
{
    SettingsExt = kSettingsExt;
    SettingsFileName = settingsFileNameFor(CurFileName);
    if (!m_unreadSettingsFile.isEmpty() && SettingsFileName == m_unreadSettingsFile)
        return;
    // Never a frame measured before the window manager framed the window: the bounds asked for
    // until then.
    const QRect frame = outerBounds();
    writeSettingsFile(SettingsFileName, Settings, WindowBounds{frame.width(), frame.height(), frame.x(), frame.y()});
}

void TQuillora::showRecentMenus(const recentfiles::MenuState &state)
{
    // A '&' in a path is text, not a mnemonic.
    auto caption = [](const QString &text) { return QString(text).replace(u'&', QStringLiteral("&&")); };
    const RecentItems fileItems = fileMenuRecentItems();
    auto fileItem = [&fileItems](int k) { return fileItems[static_cast<size_t>(k - 1)]; };
    auto contextItem = [this](int k) { return m_popup.OldName[static_cast<size_t>(k - 1)]; };
    if (!state.keyExists) {
        QAction *first = contextItem(1);
        first->setText(recentfiles::kNoEntryCaption);
        first->setVisible(true);
        ui->N2->setVisible(false);
        for (int k = 1; k <= recentfiles::kMenuSize; ++k) {
            fileItem(k)->setVisible(false);
            if (k > 1)
                contextItem(k)->setVisible(false);
        }
        return;
    }
    m_recentCaptions = state.captions;
    for (int k = 1; k <= recentfiles::kMenuSize; ++k) {
        QAction *item = fileItem(k);
        QAction *twin = contextItem(k);
        const bool shown = state.shown[static_cast<size_t>(k - 1)];
        item->setText(caption(state.captions[static_cast<size_t>(k - 1)]));
        item->setVisible(shown);
        if (k == 1) {
            twin->setText(caption(state.firstContextCaption()));
            twin->setVisible(true);
            ui->N2->setVisible(shown);
        } else {
            twin->setText(item->text());
            twin->setVisible(shown);
        }
    }
}

void TQuillora::File1Click()
{
    showRecentMenus(recentfiles::readMenuState(RegistryStore(registryPath())));
}

void TQuillora::AddRecentFile(const QString &path)
{
    RegistryStore store(registryPath());
    recentfiles::MenuCaptions captions = m_recentCaptions;
    const recentfiles::MenuState state = recentfiles::addRecentFile(store, captions, RecentFiles, path);
    showRecentMenus(state);
}

void TQuillora::OldNameClick(int entry)
{
    if (entry == 1 && !ui->OldName1->isVisible())
        return;
    // The path's letter case is kept: Linux file names are case-sensitive.
    const QString text = m_recentCaptions[static_cast<size_t>(entry - 1)];
    StartInstance(text);
}
