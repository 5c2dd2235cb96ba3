// Documents, the settings file, the startup settings and the recent files of the main window.
#include "app/tquillora.h"

#include "platform/appwindow.h"
#include "platform/numbers.h"
#include "platform/richedit.h"
#include "platform/textutil.h"
#include "platform/wincolor.h"

#include <QComboBox>
#include <QLineEdit>

void TQuillora::SetDocumentTitle(const QString &path)
{
    const QString name = textutil::fileNamePart(path);
    ApplicationWindow::instance().setTitle(name);
    setWindowTitle(QStringLiteral("%1  -  %2").arg(name, QStringLiteral("ぱるもん Quillora")));
    CurFileName = path;
}

void TQuillora::LoadDocument(const QString &)
{
}

void TQuillora::New1Click()
{
}

void TQuillora::Open1Click()
{
}

void TQuillora::Save1Click()
{
}

void TQuillora::SaveAs1Click()
{
}

bool TQuillora::FormCloseQuery()
{
    return true;
}

void TQuillora::AskSaveChanges()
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
