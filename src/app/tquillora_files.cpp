// Documents, the settings file, the startup settings and the recent files of the main window.
#include "app/tquillora.h"

#include "platform/appwindow.h"
#include "platform/dialogservice.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/richedit.h"
#include "platform/textutil.h"
#include "platform/wincolor.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
const QString kUntitled = QStringLiteral("無題");
const QString kProductCaption = QStringLiteral("ぱるもん Quillora");
} // namespace

void TQuillora::SetDocumentTitle(const QString &path)
{
    const QString name = textutil::fileNamePart(path);
    ApplicationWindow::instance().setTitle(name);
    setWindowTitle(QStringLiteral("%1  -  %2").arg(name, kProductCaption));
    CurFileName = path;
}

void TQuillora::LoadDocument(const QString &arg)
{
    // Linux file names are case-sensitive: the path is kept as given.
    const QString path = arg;
    if (path.isEmpty())
        return;
    TimerPause pause(*this);
    Saver.IdleCount = 0;
    Memo1->setPlainTextMode(false);
    Memo1->loadFromFile(path);
    SetDocumentTitle(path);
    Memo1->setModified(false);
    DefFileName = path;
    AddRecentFile(path);
    ReadSettingsFile();
}

QString TQuillora::executableCommand() const
{
    // Quoted only when it must be, so that a folder with blanks still names the program.
    const QString exe = m_services.executablePath;
    return exe.contains(u' ') || exe.contains(u'\t') ? u'"' + exe + u'"' : exe;
}

void TQuillora::New1Click()
{
    StartInstance(executableCommand());
}

void TQuillora::Open1Click()
{
    TimerPause pause(*this);
    Memo1->setPlainTextMode(false);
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
    StartInstance(executableCommand() + u' ' + DefFileName);
}

void TQuillora::Save1Click()
{
    TimerPause pause(*this);
    if (CurFileName == kUntitled) {
        SaveAs1Click();
    } else {
        Memo1->saveToFile(CurFileName);
        Memo1->setModified(false);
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
    Memo1->saveToFile(chosen);
    AddRecentFile(DefFileName);
    SetDocumentTitle(chosen);
    WriteSettingsFile();
    Memo1->setModified(false);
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

void TQuillora::StartInstance(const QString &)
{
}

void TQuillora::LoadStartupSettings()
{
    Startup = StartupSettings::defaults();
    FontName->setEditText(Startup.IniFontName);
    FontSize->setText(Startup.IniFontSize);
    Memo1->setDefaultAttributes(fromWinColor(numbers::leadingNumber(Startup.IniFontColor)), Startup.IniFontName,
                                numbers::leadingNumber(Startup.IniFontSize));
    ResetDocumentSettings();
}

void TQuillora::ReadSettingsFile()
{
}

void TQuillora::WriteSettingsFile()
{
}

void TQuillora::File1Click()
{
}

void TQuillora::AddRecentFile(const QString &)
{
}

void TQuillora::OldNameClick(int)
{
}
