#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <variant>

class QPrinter;
class QWidget;

// Every modal message box and common dialog goes through this one interface, so that tests can
// replace the real dialogs with scripted answers.
enum class MessageButtons { Ok, YesNoCancel, YesNo };
enum class MessageIcon { None, Information, Question, Warning, Error };
enum class MessageAnswer { Ok, Yes, No, Cancel };

// A file dialog set up the Windows way: filter "description|patterns|description|patterns…",
// filter indexes counted from 1, and per filter the extension a typed name without one gets.
struct FileDialogSetup {
    QString filter;
    int filterIndex = 1;
    QString defaultExt;           // for the open dialog
    QStringList filterExtensions; // for the save dialog: extension (without dot) per filter
    QString fileName;             // what the file name box starts with
    bool promptOverwrite = false;
    bool promptCreate = false;
};

struct FileChoice {
    QString path;
    int filterIndex = 1;
};

struct FontChoice {
    QString family;
    int pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color;
};

// Qt file name filters ("RTF (*.rtf);;Text (*.txt)") from a Windows filter text.
QStringList qtNameFilters(const QString &windowsFilter);
// Appends "." + ext when the file name part of path has no extension.
QString withDefaultExtension(const QString &path, const QString &ext);

class DialogService {
public:
    virtual ~DialogService() = default;

    virtual MessageAnswer message(QWidget *owner, const QString &text, const QString &caption, MessageButtons buttons,
                                  MessageIcon icon) = 0;
    // The standard error box of an error that ended a handler.
    virtual void showError(QWidget *owner, const QString &text) = 0;
    // A message box with buttons of its own: returns the index of the button pressed, or
    // escapeIndex when the box is closed without one (Escape, the window's close button).
    virtual int choose(QWidget *owner, const QString &text, const QString &caption, const QStringList &buttons,
                       MessageIcon icon, int escapeIndex) = 0;
    virtual std::optional<FileChoice> openFile(QWidget *owner, const FileDialogSetup &setup) = 0;
    virtual std::optional<FileChoice> saveFile(QWidget *owner, const FileDialogSetup &setup) = 0;
    virtual std::optional<QColor> chooseColor(QWidget *owner, const QColor &initial) = 0;
    virtual std::optional<FontChoice> chooseFont(QWidget *owner, const FontChoice &initial) = 0;
    // A picture file chooser with a preview; returns the full path.
    virtual std::optional<QString> choosePicture(QWidget *owner, const QString &filter) = 0;
    // The print dialog on a printer already set up; false when the user cancels.
    virtual bool setUpPrinter(QWidget *owner, QPrinter &printer) = 0;
    // The print preview: paint draws the pages onto the printer it is given, as often as needed.
    virtual void previewPrint(QWidget *owner, QPrinter &printer, const std::function<void(QPrinter *)> &paint) = 0;
};

// The real dialogs.
class QtDialogService final : public DialogService {
public:
    MessageAnswer message(QWidget *owner, const QString &text, const QString &caption, MessageButtons buttons,
                          MessageIcon icon) override;
    void showError(QWidget *owner, const QString &text) override;
    int choose(QWidget *owner, const QString &text, const QString &caption, const QStringList &buttons,
               MessageIcon icon, int escapeIndex) override;
    std::optional<FileChoice> openFile(QWidget *owner, const FileDialogSetup &setup) override;
    std::optional<FileChoice> saveFile(QWidget *owner, const FileDialogSetup &setup) override;
    std::optional<QColor> chooseColor(QWidget *owner, const QColor &initial) override;
    std::optional<FontChoice> chooseFont(QWidget *owner, const FontChoice &initial) override;
    std::optional<QString> choosePicture(QWidget *owner, const QString &filter) override;
    bool setUpPrinter(QWidget *owner, QPrinter &printer) override;
    void previewPrint(QWidget *owner, QPrinter &printer, const std::function<void(QPrinter *)> &paint) override;
};

// Answers from a script, recording every request. A request with no scripted answer left is a
// test fault: it is recorded and answered with Cancel / no choice.
class ScriptedDialogService final : public DialogService {
public:
    struct Request {
        enum class Kind { Message, Error, OpenFile, SaveFile, Color, Font, Picture, Choice, Printer, Preview } kind;
        QString text;    // message text, error text
        QString caption; // message caption
        MessageButtons buttons = MessageButtons::Ok;
        MessageIcon icon = MessageIcon::None;
        FileDialogSetup file;
        QColor color;
        FontChoice font;
        QString filter;
        QStringList choices; // the buttons of a choice
    };

    void answerMessage(MessageAnswer answer) { m_messages.push_back(answer); }
    void answerOpenFile(std::optional<FileChoice> choice) { m_openFiles.push_back(std::move(choice)); }
    void answerSaveFile(std::optional<FileChoice> choice) { m_saveFiles.push_back(std::move(choice)); }
    void answerColor(std::optional<QColor> color) { m_colors.push_back(color); }
    void answerFont(std::optional<FontChoice> font) { m_fonts.push_back(std::move(font)); }
    void answerPicture(std::optional<QString> path) { m_pictures.push_back(std::move(path)); }
    // The button of a choice, by its text.
    void answerChoice(const QString &button) { m_choices.push_back(button); }
    // The print dialog confirmed with the printer printing into this PDF file, or cancelled.
    void answerPrinter(std::optional<QString> pdfPath) { m_printers.push_back(std::move(pdfPath)); }
    // The preview draws its pages once, into this PDF file, and is closed.
    void answerPreview(QString pdfPath) { m_previews.push_back(std::move(pdfPath)); }

    const std::vector<Request> &requests() const { return m_requests; }
    std::vector<Request> requestsOf(Request::Kind kind) const;
    QStringList errors() const;
    void clearRequests() { m_requests.clear(); }
    int unansweredRequests() const { return m_unanswered; }

    MessageAnswer message(QWidget *owner, const QString &text, const QString &caption, MessageButtons buttons,
                          MessageIcon icon) override;
    void showError(QWidget *owner, const QString &text) override;
    // Unscripted, or scripted with a text that is not one of the buttons: a test fault,
    // answered with escapeIndex.
    int choose(QWidget *owner, const QString &text, const QString &caption, const QStringList &buttons,
               MessageIcon icon, int escapeIndex) override;
    std::optional<FileChoice> openFile(QWidget *owner, const FileDialogSetup &setup) override;
    std::optional<FileChoice> saveFile(QWidget *owner, const FileDialogSetup &setup) override;
    std::optional<QColor> chooseColor(QWidget *owner, const QColor &initial) override;
    std::optional<FontChoice> chooseFont(QWidget *owner, const FontChoice &initial) override;
    std::optional<QString> choosePicture(QWidget *owner, const QString &filter) override;
    bool setUpPrinter(QWidget *owner, QPrinter &printer) override;
    void previewPrint(QWidget *owner, QPrinter &printer, const std::function<void(QPrinter *)> &paint) override;

private:
    template <typename T> T next(std::deque<T> &queue, T fallback);

    std::vector<Request> m_requests;
    std::deque<MessageAnswer> m_messages;
    std::deque<std::optional<FileChoice>> m_openFiles;
    std::deque<std::optional<FileChoice>> m_saveFiles;
    std::deque<std::optional<QColor>> m_colors;
    std::deque<std::optional<FontChoice>> m_fonts;
    std::deque<std::optional<QString>> m_pictures;
    std::deque<QString> m_choices;
    std::deque<std::optional<QString>> m_printers;
    std::deque<QString> m_previews;
    int m_unanswered = 0;
};
