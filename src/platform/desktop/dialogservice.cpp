/*
 * Runs the application's message, choice, file, colour, font, picture and print dialogs, either
 * with Qt widgets or from a script. The Qt service shows them modally and reports a cancelled one
 * as an empty optional, false or the escape answer. Open and save share runFileDialog, which turns
 * the Windows filter text into Qt's form and maps the picked file type back to its number from 1.
 * The scripted service shows nothing: a call records a Request in m_requests and, except for error
 * boxes and unscripted Ok boxes, takes its answer from the queue of its kind through next().
 * Answers must be queued before the asking code runs.
 */
#include "platform/desktop/dialogservice.h"

#include "platform/base/textutil.h"
#include "platform/desktop/appwindow.h"
#include "platform/desktop/fonts.h"
#include "platform/graphics/picture.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

// Names and patterns alternate in the text, so the loop takes two parts at a time:
// "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log)" and "All (*)". A last name without
// patterns is dropped, and an empty text gives an empty list.
QStringList qtNameFilters(const QString &windowsFilter)
{
    const QStringList parts = windowsFilter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(u';', u' ');
        // "*.*" is every file on Windows, names without a dot included.
        patterns.replace(QRegularExpression(QStringLiteral("(^| )\\*\\.\\*(?= |$)")), QStringLiteral("\\1*"));
        // Both values go in with one arg() call, so a "%1" inside a file-type name is not taken
        // for a placeholder.
        filters << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns);
    }
    return filters;
}

// ext comes without its dot: "report" with "txt" gives "report.txt". A path that ends in a dot
// already counts as having an extension (".") and stays as it is, while a dot in a folder name
// does not count.
QString withDefaultExtension(const QString &path, const QString &ext)
{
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

void prepare(QMessageBox &box, const QString &text, const QString &caption, MessageIcon icon)
{
    box.setText(text);
    box.setWindowTitle(caption);
    switch (icon) {
    case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    }
}
} // namespace

// Yes is the default button. Escape or closing the box answers Cancel where there is such a button
// and No otherwise, so a YesNo caller gets No from a dismissed box. Any other button set shows a
// single Ok and returns Ok however the box is closed.
MessageAnswer QtDialogService::message(QWidget *owner, const QString &text, const QString &caption,
                                       MessageButtons buttons, MessageIcon icon)
{
    QMessageBox box(owner);
    prepare(box, text, caption, icon);
    if (buttons == MessageButtons::YesNoCancel || buttons == MessageButtons::YesNo) {
        QPushButton *yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
        // Null for YesNo; the choice of the escape button below depends on it.
        QPushButton *cancel = buttons == MessageButtons::YesNoCancel
                                  ? box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole)
                                  : nullptr;
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel ? cancel : no);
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

// Returns the position in buttons of the pressed one. The first button is the default, and
// escapeIndex both names the button that Escape presses and serves as the result when no listed
// button was pressed.
int QtDialogService::choose(QWidget *owner, const QString &text, const QString &caption, const QStringList &buttons,
                            MessageIcon icon, int escapeIndex)
{
    QMessageBox box(owner);
    prepare(box, text, caption, icon);
    QList<QPushButton *> pushButtons;
    for (const QString &label : buttons)
        pushButtons << box.addButton(label, QMessageBox::ActionRole);
    if (!pushButtons.isEmpty())
        box.setDefaultButton(pushButtons.first());
    // An index outside the list, such as -1, sets no escape button but is still returned as it
    // stands when the box closes without a press.
    if (escapeIndex >= 0 && escapeIndex < pushButtons.size())
        box.setEscapeButton(pushButtons[escapeIndex]);
    box.exec();
    // clickedButton() may be null; indexOf then finds nothing and gives -1, which leads to
    // escapeIndex.
    const qsizetype pressed = pushButtons.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    return pressed >= 0 ? int(pressed) : escapeIndex;
}

void QtDialogService::showError(QWidget *owner, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok, owner);
    box.exec();
}

namespace {
// The name of file type k (from 0) of a Windows filter text.
QString fileTypeName(const QString &windowsFilter, int k)
{
    // Names sit at the even sections: for "Text|*.txt|All|*.*", k = 1 reads section 2, "All". A k
    // past the end gives an empty text.
    return windowsFilter.section(u'|', 2 * k, 2 * k);
}

// The file dialog of the dialog service. Qt's own dialog rather than the desktop's, so that its
// texts are those of the Japanese translation loaded at start and its behaviour is the same
// everywhere. A save dialog may ask before it creates a new file, as it asks before it replaces
// one; "No" returns to the dialog.
class FileDialog final : public QFileDialog {
public:
    FileDialog(QWidget *owner, bool promptCreate) : QFileDialog(owner), m_promptCreate(promptCreate) {}

    // Qt calls this when the user confirms. Returning without the base call keeps the dialog open
    // with its entries; the base call does the remaining checks, the question about replacing a
    // file among them.
    void accept() override
    {
        const QStringList files = selectedFiles();
        if (m_promptCreate && acceptMode() == AcceptSave && !files.isEmpty()) {
            const QFileInfo chosen(files.constFirst());
            // exists() is true for folders too, so a chosen folder goes straight to the base class
            // without the question.
            if (!chosen.exists()) {
                const QString text = QStringLiteral("%1\nこのファイルは存在しません。\nファイルを作成しますか?")
                                         .arg(QDir::toNativeSeparators(chosen.absoluteFilePath()));
                // Enter creates it: the user has just typed the name to save under.
                if (QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                          QMessageBox::Yes)
                    != QMessageBox::Yes)
                    return;
            }
        }
        QFileDialog::accept();
    }

private:
    bool m_promptCreate;
};

// The detail columns of Qt's file dialog follow the system locale (sizes "1.2 KiB", dates
// "12/18/26 3:37 AM", types "RTF document" under C.UTF-8): here they are Japanese in every
// locale, as the dialog's other texts are.
class JapaneseFileColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // The names follow the column order of QFileSystemModel: name, size, type, date. Other roles,
    // vertical headers and further columns come from the source model.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char16_t *const names[] = {u"名前", u"サイズ", u"種類", u"更新日時"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
            return QString::fromUtf16(names[section]);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    // Replaces only the shown text of columns 1 to 3. Icons, the name column and the other roles
    // pass through, and sorting is left to the source model, so it goes by real sizes and dates
    // rather than by these texts.
    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        // The index belongs to this proxy, while fileInfo() accepts only indexes of the file
        // system model, hence the mapping.
        const QFileInfo info = files->fileInfo(mapToSource(index));
        return detail(info, index.column());
    }

    static QString detail(const QFileInfo &info, int column)
    {
        static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        switch (column) {
        case 1: // as Explorer: whole kilobytes, rounded up
            // Adding 1023 before the division rounds up: 0 bytes stay 0 KB, 1 byte gives 1 KB,
            // 1024 give 1 KB and 1025 give 2 KB. The Japanese locale groups the digits by
            // thousands. Folders show no size.
            return info.isDir() ? QString() : japanese.toString((info.size() + 1023) / 1024) + QStringLiteral(" KB");
        case 2: {
            if (info.isDir())
                return QStringLiteral("ファイル フォルダー");
            // Only the part after the last dot counts, so "a.tar.gz" is shown as a "GZ" file.
            const QString suffix = info.suffix().toUpper();
            return suffix.isEmpty() ? QStringLiteral("ファイル") : suffix + QStringLiteral(" ファイル");
        }
        // Column 3, the only other column that data() passes on.
        default: return japanese.toString(info.lastModified(), QStringLiteral("yyyy/MM/dd HH:mm"));
        }
    }
};

// Japanese detail columns, each as wide as its widest text.
void useJapaneseFileColumns(QFileDialog &dialog)
{
    // The dialog must already have DontUseNativeDialog set, as both callers do first: only Qt's
    // own dialog has views that the proxy can feed. The dialog is the model's parent and deletes
    // it.
    dialog.setProxyModel(new JapaneseFileColumns(&dialog));
    // "treeView" is the object name Qt gives its detail view. If it is not found, the texts are
    // still Japanese and only the widths stay as they were.
    auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!details)
        return;
    const QFontMetrics metrics(details->font());
    // Indexed by column; entry 0 is a filler, because the name column gets its width separately
    // below.
    const QString widest[] = {QString(), QStringLiteral("999,999 KB"), QStringLiteral("ファイル フォルダー"),
                              QStringLiteral("0000/00/00 00:00")};
    const int padding = 2 * metrics.horizontalAdvance(u'M');
    for (int column = 1; column < 4; ++column)
        details->header()->resizeSection(column, metrics.horizontalAdvance(widest[column]) + padding);
    // The name column is only ever widened here, to at least 16 times the width of "M"; a wider
    // one keeps its size.
    details->header()->resizeSection(0,
                                     std::max(details->header()->sectionSize(0), 16 * metrics.horizontalAdvance(u'M')));
}

// Sets up, runs and reads back the dialog for both opening and saving. Gives nullopt on cancel,
// otherwise the first selected file and the number of its file type, counted from 1 as in
// setup.filterIndex.
std::optional<FileChoice> runFileDialog(QWidget *owner, const FileDialogSetup &setup, bool save)
{
    FileDialog dialog(owner, save && setup.promptCreate);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    useJapaneseFileColumns(dialog);
    // A Windows file-type name carries its patterns already ("ﾘｯﾁﾃｷｽﾄ形式(*.rtf)"): Qt shows the
    // name alone and takes the patterns from the part it does not show.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = qtNameFilters(setup.filter);
    dialog.setNameFilters(filters);
    // Keeps the number inside the list: with three filters 0 becomes 1 and 7 becomes 3. The upper
    // bound is at least 1 even without filters, because std::clamp needs its bounds in order.
    const int index = std::clamp(setup.filterIndex, 1, std::max<int>(1, filters.size()));
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.at(index - 1));
    if (!setup.fileName.isEmpty())
        dialog.selectFile(setup.fileName);
    // Opening uses one default extension for all file types; saving takes it from the selected
    // type further down.
    if (!save)
        dialog.setDefaultSuffix(setup.defaultExt);
    if (save && !setup.promptOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The dialog may give a file type back by its shown name alone.
    auto filterIndexOf = [&](const QString &nameFilter) {
        // The full text is tried first, then the bare name. For "Text (*.txt)|*.txt" the list
        // holds "Text (*.txt) (*.txt)", so "Text (*.txt)" matches only in the second step. Among
        // equal names the first wins, and no match gives -1.
        qsizetype i = filters.indexOf(nameFilter);
        for (qsizetype k = 0; i < 0 && k < filters.size(); ++k) {
            if (fileTypeName(setup.filter, static_cast<int>(k)).simplified() == nameFilter.simplified())
                i = k;
        }
        return static_cast<int>(i);
    };
    // filterExtensions runs parallel to the filters. A type without an entry there gives an empty
    // suffix, so nothing is appended to the typed name.
    auto suffixFor = [&](const QString &nameFilter) {
        const int i = filterIndexOf(nameFilter);
        return (i >= 0 && i < setup.filterExtensions.size()) ? setup.filterExtensions.at(i) : QString();
    };
    if (save) {
        // The signal reports only later changes, so the suffix of the type selected at the start
        // is set by hand; this has to follow selectNameFilter above. The connected lambda refers
        // to locals of this function, which stay alive throughout exec().
        dialog.setDefaultSuffix(suffixFor(dialog.selectedNameFilter()));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&](const QString &f) { dialog.setDefaultSuffix(suffixFor(f)); });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The added 1 turns the position into a number from 1, and an unmatched type (-1) into 0.
    return FileChoice{dialog.selectedFiles().constFirst(), filterIndexOf(dialog.selectedNameFilter()) + 1};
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
    const QColor color = QColorDialog::getColor(initial, owner, QString(), QColorDialog::DontUseNativeDialog);
    // Qt reports a cancelled colour dialog as an invalid colour.
    if (!color.isValid())
        return std::nullopt;
    return color;
}

// Works out the face the dialog can list, opens on it with the initial size and styles, and reads
// the choice back. Gives nullopt on cancel.
std::optional<FontChoice> QtDialogService::chooseFont(QWidget *owner, const FontChoice &initial)
{
    // The dialog lists installed faces only: a face drawn through a substitute (ＭＳ ゴシック →
    // IPAGothic) opens on its substitute, and comes back under its own name when left as it was.
    // Under a Japanese locale Qt lists "IPAゴシック" where a document says "IPAGothic": the
    // dialog finds a face by the name it lists.
    QString shown = fonts::listedFamily(initial.family);
    // Takes the first substitute that is listed. When the family itself is listed, the loop ends
    // at once.
    for (const QString &substitute : QFont::substitutes(initial.family)) {
        if (!shown.isEmpty())
            break;
        shown = fonts::listedFamily(substitute);
    }
    // Neither the family nor a substitute is listed: the dialog is given the document's own name.
    if (shown.isEmpty())
        shown = initial.family;
    QFont font(shown);
    // QFont accepts only sizes above 0; otherwise the default size stays.
    if (initial.pointSize > 0)
        font.setPointSize(initial.pointSize);
    font.setBold(initial.bold);
    font.setItalic(initial.italic);
    font.setUnderline(initial.underline);
    font.setStrikeOut(initial.strikeOut);
    QFontDialog dialog(owner);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    // Its sample in kana and kanji, and its list the faces that have them, when the face has them.
    if (QFontDatabase::writingSystems(shown).contains(QFontDatabase::Japanese)) {
        // The box is found by its type, not by a name. If there is none, or it has no Japanese
        // entry, the dialog keeps the writing system it chose itself.
        if (auto *writingSystems = dialog.findChild<QComboBox *>()) {
            const int japanese = writingSystems->findText(QFontDatabase::writingSystemName(QFontDatabase::Japanese));
            if (japanese >= 0) {
                // The dialog follows the box on the user's choice (activated) only.
                writingSystems->setCurrentIndex(japanese);
                emit writingSystems->activated(japanese);
            }
        }
    }
    // Must come after the change of writing system, which refills the list of faces and would
    // disturb a selection made earlier.
    dialog.setCurrentFont(font);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QFont chosen = dialog.selectedFont();
    // Starts from the initial choice, so whatever is not assigned below keeps its value.
    FontChoice result = initial;
    // Compared with the shown name, not the initial one: if "ＭＳ ゴシック" opened as "IPAGothic" and
    // that face is still selected, the result says "ＭＳ ゴシック"; another face comes back under its
    // own name.
    result.family = chosen.family() == shown ? initial.family : chosen.family();
    result.pointSize = chosen.pointSize();
    result.bold = chosen.bold();
    result.italic = chosen.italic();
    result.underline = chosen.underline();
    result.strikeOut = chosen.strikeOut();
    return result;
}

// Gives the path of one existing file, or nullopt on cancel. The picture itself is loaded here
// only for the preview.
std::optional<QString> QtDialogService::choosePicture(QWidget *owner, const QString &filter)
{
    QFileDialog dialog(owner);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A preview beside the file list, as a picture chooser shows.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The file-type names carry their patterns already ("ﾋﾞｯﾄﾏｯﾌﾟ (*.bmp)").
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    useJapaneseFileColumns(dialog);
    dialog.setNameFilters(qtNameFilters(filter));
    auto *preview = new QLabel(&dialog);
    preview->setFixedSize(120, 120);
    preview->setAlignment(Qt::AlignCenter);
    // columnCount() is one past the last column, so the label gets a new column at the right,
    // starting in row 1 and two rows high. Without a grid layout the label is not placed in any
    // layout.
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
    // A missing answer does not stop the run: it is counted and the caller's fallback returned,
    // which in each call below stands for cancelling or no answer. Each kind has its own queue,
    // served first in, first out, so the order between different kinds is not checked.
    if (queue.empty())
        ++m_unanswered;
    else
        fallback = queue.front(), queue.pop_front();
    return fallback;
}

// Returns copies, in the order in which the dialogs were asked for.
std::vector<ScriptedDialogService::Request> ScriptedDialogService::requestsOf(Request::Kind kind) const
{
    std::vector<Request> out;
    for (const Request &r : m_requests) {
        if (r.kind == kind)
            out.push_back(r);
    }
    return out;
}

// Lists only what came through showError. A message box with the Error icon is recorded as
// Kind::Message and does not appear here.
QStringList ScriptedDialogService::errors() const
{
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
    // The fields are filled by position: kind, text, caption, buttons, icon, file setup, colour,
    // font, picture filter, choice labels. A field added to Request shifts the initialisers in the
    // methods below as well.
    Request r{Request::Kind::Message, text, caption, buttons, icon, {}, {}, {}, {}, {}};
    m_requests.push_back(r);
    // Holds only while the queue is empty. If answers are waiting, an Ok box takes one too, so a
    // script with a Yes for a later question needs an entry for each Ok box shown before it.
    if (buttons == MessageButtons::Ok && m_messages.empty())
        return MessageAnswer::Ok; // an information box needs no script
    return next(m_messages, MessageAnswer::Cancel);
}

// An error box has no answer to give, so no queue is read and m_unanswered stays unchanged.
void ScriptedDialogService::showError(QWidget *, const QString &text)
{
    m_requests.push_back(Request{
        Request::Kind::Error, text, {}, MessageButtons::Ok, MessageIcon::Error, {}, {}, {}, {}, {}});
}

// The script names the button by its label, which must equal an entry of buttons exactly,
// including any "&". The result is its position, as from the Qt service.
int ScriptedDialogService::choose(QWidget *, const QString &text, const QString &caption, const QStringList &buttons,
                                  MessageIcon icon, int escapeIndex)
{
    Request r{Request::Kind::Choice, text, caption, MessageButtons::Ok, icon, {}, {}, {}, {}, buttons};
    m_requests.push_back(r);
    const QString answer = next(m_choices, QString());
    const qsizetype index = buttons.indexOf(answer);
    if (index < 0) {
        // An empty queue gives an empty answer that next() has already counted; only a label that
        // matches no button is counted here, so one request never counts twice.
        if (!answer.isEmpty())
            ++m_unanswered;
        return escapeIndex;
    }
    return int(index);
}

std::optional<FileChoice> ScriptedDialogService::openFile(QWidget *, const FileDialogSetup &setup)
{
    m_requests.push_back(Request{
        Request::Kind::OpenFile, {}, {}, MessageButtons::Ok, MessageIcon::None, setup, {}, {}, {}, {}});
    // A queued nullopt is a scripted cancel and is not counted, whereas an empty queue gives the
    // same result but is. The same holds for the other methods that return an optional.
    return next(m_openFiles, std::optional<FileChoice>{});
}

std::optional<FileChoice> ScriptedDialogService::saveFile(QWidget *, const FileDialogSetup &setup)
{
    // The setup is recorded but not acted on: no question about creating or replacing is asked and
    // no extension is added, so the script must hold the final path.
    m_requests.push_back(Request{
        Request::Kind::SaveFile, {}, {}, MessageButtons::Ok, MessageIcon::None, setup, {}, {}, {}, {}});
    return next(m_saveFiles, std::optional<FileChoice>{});
}

std::optional<QColor> ScriptedDialogService::chooseColor(QWidget *, const QColor &initial)
{
    // The initial colour is recorded, so a test can check what the dialog would have opened with.
    m_requests.push_back(Request{
        Request::Kind::Color, {}, {}, MessageButtons::Ok, MessageIcon::None, {}, initial, {}, {}, {}});
    return next(m_colors, std::optional<QColor>{});
}

std::optional<FontChoice> ScriptedDialogService::chooseFont(QWidget *, const FontChoice &initial)
{
    // The initial font is recorded, and the queued one is returned as it is, without the
    // substitute handling of the Qt service.
    m_requests.push_back(Request{
        Request::Kind::Font, {}, {}, MessageButtons::Ok, MessageIcon::None, {}, {}, initial, {}, {}});
    return next(m_fonts, std::optional<FontChoice>{});
}

std::optional<QString> ScriptedDialogService::choosePicture(QWidget *, const QString &filter)
{
    m_requests.push_back(Request{
        Request::Kind::Picture, {}, {}, MessageButtons::Ok, MessageIcon::None, {}, {}, {}, filter, {}});
    return next(m_pictures, std::optional<QString>{});
}

// The dialog works on the caller's printer, so accepted settings are in it on return. False means
// the user cancelled and nothing should be printed.
bool QtDialogService::setUpPrinter(QWidget *owner, QPrinter &printer)
{
    QPrintDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

void QtDialogService::previewPrint(QWidget *owner, QPrinter &printer, const std::function<void(QPrinter *)> &paint)
{
    QPrintPreviewDialog dialog(&printer, owner);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    // Tall enough to show a whole page at a size that can be read.
    if (const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        // Portrait page shape within the free screen area: 1920 x 1080 gives 810 x 972. On a
        // narrow screen the width is capped at the screen's. Without a screen the dialog keeps its
        // own size.
        dialog.resize(qMin(room.width(), room.height() * 3 / 4), room.height() * 9 / 10);
    }
    // The signal comes whenever the preview has to build its pages, for instance after a change of
    // page setup, so paint must be able to run several times and draw the whole document each
    // time.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, paint);
    dialog.exec();
}

bool ScriptedDialogService::setUpPrinter(QWidget *, QPrinter &printer)
{
    m_requests.push_back(Request{
        Request::Kind::Printer, {}, {}, MessageButtons::Ok, MessageIcon::None, {}, {}, {}, {}, {}});
    // The scripted answer is the path of a PDF file; nullopt stands for a cancelled dialog and
    // leaves the printer unchanged.
    const std::optional<QString> pdf = next(m_printers, std::optional<QString>{});
    if (!pdf)
        return false;
    // Directs whatever the caller prints next into the file instead of a device. With the format
    // set first, the path need not end in ".pdf".
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(*pdf);
    return true;
}

void ScriptedDialogService::previewPrint(QWidget *, QPrinter &printer, const std::function<void(QPrinter *)> &paint)
{
    m_requests.push_back(Request{
        Request::Kind::Preview, {}, {}, MessageButtons::Ok, MessageIcon::None, {}, {}, {}, {}, {}});
    const QString pdf = next(m_previews, QString());
    // An empty path, scripted or from an empty queue, means that paint is not called at all;
    // otherwise it runs exactly once, into the PDF file.
    if (pdf.isEmpty())
        return;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    paint(&printer);
}
