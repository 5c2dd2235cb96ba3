/*
 * Shows the application's message, file, colour, font and picture dialogs in two ways behind
 * matching methods. QtDialogService opens modal Qt dialogs and turns what the user did into plain
 * values, with an empty optional for a cancelled choice. ScriptedDialogService opens nothing: it
 * records each request, then takes the answer from the front of a queue for that kind of dialog,
 * so answers must be queued before the code that asks runs. The helpers at the top convert filters
 * and file names.
 */
#include "platform/dialogservice.h"

#include "platform/appwindow.h"
#include "platform/picture.h"
#include "platform/textutil.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

QStringList qtNameFilters(const QString &windowsFilter)
{
    // Descriptions and patterns alternate: "Text|*.txt;*.doc|All|*.*" gives "Text (*.txt *.doc)"
    // and "All (*.*)". A last description without a pattern is dropped.
    const QStringList parts = windowsFilter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(u';', u' ');
        // Both values go into one arg() call, so a %2 inside a description is not taken for a
        // place to fill.
        filters << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns);
    }
    return filters;
}

QString withDefaultExtension(const QString &path, const QString &ext)
{
    // An extension already in the path wins, whatever it is. The one passed in has no dot of its
    // own: "notes" with "txt" becomes "notes.txt".
    if (ext.isEmpty() || !textutil::extensionOf(path).isEmpty())
        return path;
    return path + u'.' + ext;
}

namespace {
QString applicationTitle()
{
    // The application title lives on the main window's icon text (see ApplicationWindow).
    return ApplicationWindow::instance().title();
}
} // namespace

MessageAnswer QtDialogService::message(QWidget *owner, const QString &text, const QString &caption,
                                       MessageButtons buttons, MessageIcon icon)
{
    QMessageBox box(owner);
    box.setText(text);
    box.setWindowTitle(caption);
    switch (icon) {
    case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    }
    // The standard buttons are not used here because the captions are fixed Japanese text. The
    // answer is therefore found by comparing the clicked button's pointer after exec().
    if (buttons == MessageButtons::YesNoCancel) {
        QPushButton *yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
        QPushButton *cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        // Escape and closing the window count as the cancel button, so they end in
        // MessageAnswer::Cancel below.
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == yes)
            return MessageAnswer::Yes;
        if (box.clickedButton() == no)
            return MessageAnswer::No;
        return MessageAnswer::Cancel;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MessageAnswer::Ok;
}

void QtDialogService::showError(QWidget *owner, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok, owner);
    box.exec();
}

namespace {
// Shared by opening and saving. The filter index is 1-based on the way in and out, while the list
// is 0-based.
std::optional<FileChoice> runFileDialog(QWidget *owner, const FileDialogSetup &setup, bool save)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = qtNameFilters(setup.filter);
    dialog.setNameFilters(filters);
    // Keeps the index within the list: with three filters, 0 becomes 1 and 9 becomes 3. The inner
    // max keeps the upper bound at 1 for an empty list, since clamp needs low <= high.
    const int index = std::clamp(setup.filterIndex, 1, std::max<int>(1, filters.size()));
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.at(index - 1));
    if (!setup.fileName.isEmpty())
        dialog.selectFile(setup.fileName);
    if (!save)
        dialog.setDefaultSuffix(setup.defaultExt);
    if (save && !setup.promptOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The extensions run parallel to the filters. A filter without an entry gives an empty suffix,
    // so nothing is appended to the name typed.
    auto suffixFor = [&](const QString &nameFilter) {
        const int i = static_cast<int>(filters.indexOf(nameFilter));
        return (i >= 0 && i < setup.filterExtensions.size()) ? setup.filterExtensions.at(i) : QString();
    };
    if (save) {
        // The suffix is set once by hand because the filter was selected before the connection
        // below exists. After that it follows the user's choice of filter. The lambda refers to
        // locals of this function, which is enough as exec() returns before they go.
        dialog.setDefaultSuffix(suffixFor(dialog.selectedNameFilter()));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&](const QString &f) { dialog.setDefaultSuffix(suffixFor(f)); });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // A selected filter that is not in the list gives index 0, since indexOf returns -1.
    return FileChoice{dialog.selectedFiles().constFirst(), static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
}
} // namespace

std::optional<FileChoice> QtDialogService::openFile(QWidget *owner, const FileDialogSetup &setup)
{
    return runFileDialog(owner, setup, false);
}

std::optional<FileChoice> QtDialogService::saveFile(QWidget *owner, const FileDialogSetup &setup)
{
    return runFileDialog(owner, setup, true);
}

std::optional<QColor> QtDialogService::chooseColor(QWidget *owner, const QColor &initial)
{
    const QColor color = QColorDialog::getColor(initial, owner);
    // getColor reports a cancelled dialog as an invalid colour.
    if (!color.isValid())
        return std::nullopt;
    return color;
}

std::optional<FontChoice> QtDialogService::chooseFont(QWidget *owner, const FontChoice &initial)
{
    QFont font(initial.family);
    // QFont accepts only sizes above zero; otherwise the default size stays.
    if (initial.pointSize > 0)
        font.setPointSize(initial.pointSize);
    font.setBold(initial.bold);
    font.setItalic(initial.italic);
    font.setUnderline(initial.underline);
    font.setStrikeOut(initial.strikeOut);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, owner);
    // On cancel getFont still returns a usable font, the one passed in, so only ok tells the two
    // cases apart.
    if (!ok)
        return std::nullopt;
    FontChoice result = initial;
    result.family = chosen.family();
    result.pointSize = chosen.pointSize();
    result.bold = chosen.bold();
    result.italic = chosen.italic();
    result.underline = chosen.underline();
    result.strikeOut = chosen.strikeOut();
    return result;
}

std::optional<QString> QtDialogService::choosePicture(QWidget *owner, const QString &filter)
{
    QFileDialog dialog(owner);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(qtNameFilters(filter));
    // A preview beside the file list, as a picture chooser shows.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *preview = new QLabel(&dialog);
    preview->setFixedSize(120, 120);
    preview->setAlignment(Qt::AlignCenter);
    // columnCount() is one past the last column, so the preview gets a new column and spans rows 1
    // and 2.
    if (auto *layout = qobject_cast<QGridLayout *>(dialog.layout()))
        layout->addWidget(preview, 1, layout->columnCount(), 2, 1);
    // Through the picture loader, so that metafiles show and a damaged bitmap shows nothing.
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString &path) {
        preview->setPixmap(QPixmap::fromImage(picturePreview(path, preview->size())));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// ---- scripted ----

template <typename T> T ScriptedDialogService::next(std::deque<T> &queue, T fallback)
{
    // An empty queue is counted and the caller's fallback returned. Otherwise the oldest answer is
    // copied out before pop_front destroys it.
    if (queue.empty())
        ++m_unanswered;
    else
        fallback = queue.front(), queue.pop_front();
    return fallback;
}

std::vector<ScriptedDialogService::Request> ScriptedDialogService::requestsOf(Request::Kind kind) const
{
    std::vector<Request> out;
    for (const Request &r : m_requests) {
        if (r.kind == kind)
            out.push_back(r);
    }
    return out;
}

QStringList ScriptedDialogService::errors() const
{
    // Only showError() calls are gathered. A message() with the error icon is recorded as a
    // Message and is not among them.
    QStringList out;
    for (const Request &r : m_requests) {
        if (r.kind == Request::Kind::Error)
            out << r.text;
    }
    return out;
}

MessageAnswer ScriptedDialogService::message(QWidget *, const QString &text, const QString &caption,
                                             MessageButtons buttons, MessageIcon icon)
{
    // Filled by position: kind, text, caption, buttons, icon, file setup, colour, font, picture
    // filter. Slots a kind does not use hold neutral values.
    Request r{Request::Kind::Message, text, caption, buttons, icon, {}, {}, {}, {}};
    m_requests.push_back(r);
    // An Ok box still takes an answer while some are queued. With only Yes queued, an Ok box gets
    // it, and a YesNoCancel box after it gets Cancel and counts as unanswered.
    if (buttons == MessageButtons::Ok && m_messages.empty())
        return MessageAnswer::Ok; // an information box needs no script
    return next(m_messages, MessageAnswer::Cancel);
}

void ScriptedDialogService::showError(QWidget *, const QString &text)
{
    m_requests.push_back(Request{Request::Kind::Error, text, {}, MessageButtons::Ok, MessageIcon::Error, {}, {}, {}, {}});
}

std::optional<FileChoice> ScriptedDialogService::openFile(QWidget *, const FileDialogSetup &setup)
{
    m_requests.push_back(Request{Request::Kind::OpenFile, {}, {}, MessageButtons::Ok, MessageIcon::None, setup, {}, {}, {}});
    // An empty optional put in the queue scripts a cancelled dialog. The caller sees the same
    // result as from an empty queue, but it is not counted as unanswered.
    return next(m_openFiles, std::optional<FileChoice>{});
}

std::optional<FileChoice> ScriptedDialogService::saveFile(QWidget *, const FileDialogSetup &setup)
{
    m_requests.push_back(Request{Request::Kind::SaveFile, {}, {}, MessageButtons::Ok, MessageIcon::None, setup, {}, {}, {}});
    return next(m_saveFiles, std::optional<FileChoice>{});
}

std::optional<QColor> ScriptedDialogService::chooseColor(QWidget *, const QColor &initial)
{
    m_requests.push_back(Request{Request::Kind::Color, {}, {}, MessageButtons::Ok, MessageIcon::None, {}, initial, {}, {}});
    return next(m_colors, std::optional<QColor>{});
}

std::optional<FontChoice> ScriptedDialogService::chooseFont(QWidget *, const FontChoice &initial)
{
    m_requests.push_back(Request{Request::Kind::Font, {}, {}, MessageButtons::Ok, MessageIcon::None, {}, {}, initial, {}});
    // The queued font is returned as it is, not merged with initial as the Qt dialog does.
    return next(m_fonts, std::optional<FontChoice>{});
}

std::optional<QString> ScriptedDialogService::choosePicture(QWidget *, const QString &filter)
{
    // The filter is kept in its '|' form, before any conversion to Qt's.
    m_requests.push_back(Request{Request::Kind::Picture, {}, {}, MessageButtons::Ok, MessageIcon::None, {}, {}, {}, filter});
    return next(m_pictures, std::optional<QString>{});
}
