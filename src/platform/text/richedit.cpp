#include "platform/text/richedit.h"

#include "platform/formats/documentio.h"
#include "platform/formats/rtf/keptgroups.h"
#include "platform/formats/rtf/reader.h"
#include "platform/formats/rtf/writer.h"
#include "platform/text/keptobject.h"
#include "platform/text/tablekeys.h"
#include "platform/text/textflowlayout.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

RichEdit::RichEdit(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(false);
    hookControl();
    adoptDocument(document());
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &RichEdit::updateViewport);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &RichEdit::updateViewport);
}

namespace {
// The clipboard contents of a copy from a RichEdit: the fragment itself for pastes within this
// process, Rich Text Format (our writer's), HTML and plain text for everyone else. As the X11 primary selection it
// follows the selected range and is made only when some client asks for it: selecting all of a big document must not
// copy it on every change of the selection. A copy, a cut or a drag takes the text as it is at once.
class RichEditMimeData final : public QMimeData {
public:
    RichEditMimeData(const QTextDocumentFragment &fragment, const QFont &font)
        : m_fragment(fragment), m_font(font), m_made(true)
    {}
    RichEditMimeData(const QTextCursor &selection, const QFont &font) : m_selection(selection), m_font(font) {}
    const QTextDocumentFragment &fragment() const
    {
        if (!m_made) {
            m_made = true;
            if (!m_selection.isNull())
                m_fragment = m_selection.selection();
            m_selection = QTextCursor();
        }
        return m_fragment;
    }

    QStringList formats() const override
    {
        return {QStringLiteral("text/rtf"), QStringLiteral("application/rtf"), QStringLiteral("text/html"),
                QStringLiteral("text/plain")};
    }
    bool hasFormat(const QString &mimeType) const override { return formats().contains(mimeType); }

protected:
    // Made when asked for: a large copy costs nothing until someone pastes it elsewhere.
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        if (mimeType == QLatin1String("text/html"))
            return fragment().toHtml();
        if (mimeType == QLatin1String("text/plain"))
            return fragment().toPlainText();
        if (mimeType == QLatin1String("text/rtf") || mimeType == QLatin1String("application/rtf")) {
            QTextDocument doc;
            doc.setDefaultFont(m_font);
            QTextCursor(&doc).insertFragment(fragment());
            return rtf::write(doc);
        }
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    mutable QTextDocumentFragment m_fragment;
    mutable QTextCursor m_selection;
    QFont m_font; // the document's default, which the copy's text without a face of its own takes
    mutable bool m_made = false;
};

// The format of the first character in [start, end), paragraph ends not counted; null when the
// range holds no character.
std::optional<QTextCharFormat> firstCharFormat(const QTextDocument *document, int start, int end)
{
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() + fragment.length() > start && fragment.position() < end)
                return fragment.charFormat();
        }
    }
    return std::nullopt;
}

// Whether merging changes into every character of [start, end) would leave them all as they are.
// A range without characters (only paragraph ends) counts as changed.
bool mergeChangesNothing(const QTextDocument *document, int start, int end, const QTextCharFormat &changes)
{
    bool sawCharacter = false;
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() + fragment.length() <= start || fragment.position() >= end)
                continue;
            sawCharacter = true;
            QTextCharFormat merged = fragment.charFormat();
            merged.merge(changes);
            if (merged != fragment.charFormat())
                return false;
        }
    }
    return sawCharacter;
}

// The character properties a document keeps (those the RTF writer writes) of a format that came
// from elsewhere; anchors, backgrounds, vertical alignment and the like are left behind.
QTextCharFormat keptCharFormat(const QTextCharFormat &from, bool highlight)
{
    QTextCharFormat out;
    for (const int property :
         {int(QTextFormat::FontFamilies), int(QTextFormat::FontFamily), int(QTextFormat::FontPointSize),
          int(QTextFormat::FontWeight), int(QTextFormat::FontItalic), int(QTextFormat::FontUnderline),
          int(QTextFormat::TextUnderlineStyle), int(QTextFormat::FontStrikeOut), int(QTextFormat::FontFixedPitch),
          RichEdit::CharsetProperty, RichEdit::PitchProperty}) {
        if (from.hasProperty(property))
            out.setProperty(property, from.property(property));
    }
    if (from.hasProperty(QTextFormat::ForegroundBrush) && from.foreground().style() == Qt::SolidPattern)
        out.setForeground(from.foreground().color());
    if (highlight && from.hasProperty(QTextFormat::BackgroundBrush) && from.background().style() == Qt::SolidPattern)
        out.setBackground(from.background().color());
    return out;
}

// The text of one paragraph from elsewhere as the document keeps it: text, line breaks and
// character formats, and pictures read from RTF (which a save writes back as they were read).
void insertKeepableText(QTextCursor &cursor, const QTextBlock &block, bool highlight)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        if (fragment.charFormat().objectType() == textobject::Picture) {
            cursor.insertText(QString(fragment.length(), QChar(QChar::ObjectReplacementCharacter)),
                              fragment.charFormat());
            continue;
        }
        if (fragment.charFormat().isImageFormat())
            continue;
        if (rtf::kept::isKeptObject(fragment.charFormat())) {
            cursor.insertText(fragment.text(), fragment.charFormat());
            continue;
        }
        QString text = fragment.text();
        text.remove(QChar(QChar::ObjectReplacementCharacter));
        text.remove(QChar(0xFDD0)); // frame markers
        text.remove(QChar(0xFDD1));
        if (!text.isEmpty())
            cursor.insertText(text, keptCharFormat(fragment.charFormat(), highlight));
    }
}

// A table read from RTF, which a save writes back: the same rows and columns with each cell's
// paragraphs as text. Returns the last block of the source table.
QTextBlock insertKeepableTable(QTextCursor &cursor, const QTextTable &from, bool highlight)
{
    QTextTableFormat format;
    format.setColumnWidthConstraints(from.format().columnWidthConstraints());
    format.setProperty(textobject::TableRows, from.format().property(textobject::TableRows));
    format.setBorder(from.format().border());
    format.setCellPadding(from.format().cellPadding());
    format.setCellSpacing(from.format().cellSpacing());
    QTextTable *table = cursor.insertTable(from.rows(), from.columns(), format);
    const QTextDocument *source = from.document();
    for (int r = 0; r < from.rows(); ++r) {
        for (int c = 0; c < from.columns(); ++c) {
            const QTextTableCell cell = from.cellAt(r, c);
            if (cell.row() != r || cell.column() != c)
                continue; // covered by a spanning cell
            QTextCursor into = table->cellAt(r, c).firstCursorPosition();
            bool first = true;
            for (QTextBlock block = source->findBlock(cell.firstPosition());
                 block.isValid() && block.position() <= cell.lastPosition(); block = block.next()) {
                if (!first)
                    into.insertBlock();
                first = false;
                insertKeepableText(into, block, highlight);
            }
        }
    }
    cursor = table->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
    return source->findBlock(from.lastPosition());
}

// Inserts rich text from elsewhere as what the document can hold and save: its text, line
// breaks and character formats, each of its paragraphs, list items and table cells a plain
// paragraph; pictures and tables read from RTF stay as they are, other pictures and embedded
// objects are left out. A highlight is kept from Rich Text (\highlight), where it is a mark on
// the text; the backgrounds of web pages are their layout.
void insertKeepable(QTextCursor &cursor, const QTextDocument &source, bool highlight = false)
{
    bool first = true;
    const bool tables = !source.rootFrame()->childFrames().isEmpty();
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        const auto *table = tables ? qobject_cast<QTextTable *>(source.frameAt(block.position())) : nullptr;
        if (table && table->format().hasProperty(textobject::TableRows)) {
            block = insertKeepableTable(cursor, *table, highlight);
            first = true; // the paragraph after the table is there already
            continue;
        }
        if (!first)
            cursor.insertBlock();
        first = false;
        insertKeepableText(cursor, block, highlight);
    }
}

// Rich Text Format on the clipboard, under any of the names applications give it; null if none.
QByteArray rtfOf(const QMimeData *source)
{
    for (const char *type : {"text/rtf", "application/rtf", "text/richtext"}) {
        if (source->hasFormat(QLatin1String(type))) {
            QByteArray data = source->data(QLatin1String(type));
            if (rtf::looksLikeRtf(data))
                return data;
        }
    }
    return {};
}

void writeStyle(QTextCharFormat &format, int style)
{
    format.setFontWeight(style & TextAttributes::Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style & TextAttributes::Italic);
    format.setFontUnderline(style & TextAttributes::Underline);
    format.setFontStrikeOut(style & TextAttributes::StrikeOut);
}
} // namespace

TextAttributes RichEdit::selAttributes() const
{
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        if (const auto format = firstCharFormat(document(), cursor.selectionStart(), cursor.selectionEnd()))
            return attributesOf(*format);
        QTextCursor start(document());
        start.setPosition(cursor.selectionStart());
        return attributesOf(start.charFormat());
    }
    return attributesOf(cursor.charFormat());
}

TextAttributes RichEdit::attributesOf(const QTextCharFormat &format) const
{
    const QFont font = format.font().resolve(document()->defaultFont());
    TextAttributes a;
    a.name = font.family();
    double points = font.pointSizeF();
    if (points <= 0 && font.pixelSize() > 0)
        points = font.pixelSize() * 72.0 / logicalDpiY();
    // Whole points, cut as the twentieths of a point that rich edit controls keep would be.
    a.size = static_cast<int>(std::floor(points + 1e-6));
    if (font.bold())
        a.style |= TextAttributes::Bold;
    if (font.italic())
        a.style |= TextAttributes::Italic;
    if (font.underline() || format.underlineStyle() == QTextCharFormat::SingleUnderline)
        a.style |= TextAttributes::Underline;
    if (font.strikeOut())
        a.style |= TextAttributes::StrikeOut;
    const QBrush foreground = format.foreground();
    a.color = foreground.style() != Qt::NoBrush ? foreground.color() : palette().color(QPalette::Text);
    a.charset = format.hasProperty(CharsetProperty) ? format.intProperty(CharsetProperty)
                                                    : TextAttributes::ShiftJisCharset;
    if (format.hasProperty(PitchProperty))
        a.pitch = format.intProperty(PitchProperty);
    else if (font.fixedPitch())
        a.pitch = TextAttributes::FixedPitch;
    return a;
}

void RichEdit::mergeSelFormat(const QTextCharFormat &format)
{
    const QTextCursor cursor = textCursor();
    // A write that changes nothing must not leave an undo step behind, or the next undo would
    // seem to do nothing.
    if (cursor.hasSelection()
        && mergeChangesNothing(document(), cursor.selectionStart(), cursor.selectionEnd(), format))
        return;
    // With a selection this is one edit block; without, it sets the format of the text typed next.
    mergeCurrentCharFormat(format);
}

void RichEdit::setSelAttributes(const TextAttributes &attributes)
{
    QTextCharFormat format;
    if (!attributes.name.isEmpty())
        format.setFontFamilies({attributes.name});
    if (attributes.size > 0)
        format.setFontPointSize(attributes.size);
    writeStyle(format, attributes.style);
    if (attributes.color.isValid())
        format.setForeground(attributes.color);
    format.setProperty(CharsetProperty, attributes.charset);
    format.setProperty(PitchProperty, attributes.pitch);
    format.setFontFixedPitch(attributes.pitch == TextAttributes::FixedPitch);
    mergeSelFormat(format);
}

void RichEdit::setSelStyle(int style)
{
    QTextCharFormat format;
    writeStyle(format, style);
    mergeSelFormat(format);
}

void RichEdit::setSelFont(const QString &name, int points, int style, int written, const QColor &color)
{
    QTextCharFormat format;
    if (!name.isEmpty())
        format.setFontFamilies({name});
    if (points > 0)
        format.setFontPointSize(points);
    if (written & TextAttributes::Bold)
        format.setFontWeight(style & TextAttributes::Bold ? QFont::Bold : QFont::Normal);
    if (written & TextAttributes::Italic)
        format.setFontItalic(style & TextAttributes::Italic);
    if (written & TextAttributes::Underline)
        format.setFontUnderline(style & TextAttributes::Underline);
    if (written & TextAttributes::StrikeOut)
        format.setFontStrikeOut(style & TextAttributes::StrikeOut);
    if (color.isValid())
        format.setForeground(color);
    mergeSelFormat(format);
}

void RichEdit::setSelSize(int points)
{
    if (points < 1)
        return;
    QTextCharFormat format;
    format.setFontPointSize(points);
    mergeSelFormat(format);
}

void RichEdit::setSelName(const QString &name)
{
    if (name.isEmpty())
        return;
    QTextCharFormat format;
    format.setFontFamilies({name});
    mergeSelFormat(format);
}

void RichEdit::setSelColor(const QColor &color)
{
    if (!color.isValid())
        return;
    QTextCharFormat format;
    format.setForeground(color);
    mergeSelFormat(format);
}

QMimeData *RichEdit::createMimeDataFromSelection() const
{
    if (m_lazySelection)
        return new RichEditMimeData(textCursor(), document()->defaultFont());
    return new RichEditMimeData(textCursor().selection(), document()->defaultFont());
}

bool RichEdit::canInsertFromMimeData(const QMimeData *source) const
{
    // A picture alone is nothing the document can keep.
    return dynamic_cast<const RichEditMimeData *>(source) || !rtfOf(source).isNull() || source->hasHtml()
           || source->hasText();
}

void RichEdit::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly())
        return;
    completeLoad();
    QTextCursor cursor = textCursor();
    if (const auto *ours = dynamic_cast<const RichEditMimeData *>(source)) {
        cursor.insertFragment(ours->fragment());
    } else if (QTextDocument rich; rtf::read(rtfOf(source), rich)) {
        // Rich Text Format first: it carries tabs, half-point sizes and what the file keeps.
        cursor.beginEditBlock();
        insertKeepable(cursor, rich, true);
        cursor.endEditBlock();
    } else if (source->hasHtml()) {
        // Only what a save keeps: what the user sees after a paste is what the file holds.
        QTextDocument html;
        html.setHtml(source->html());
        cursor.beginEditBlock();
        insertKeepable(cursor, html);
        cursor.endEditBlock();
    } else if (source->hasText()) {
        QMimeData text;
        text.setText(source->text());
        QTextEdit::insertFromMimeData(&text);
        return;
    } else {
        return;
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

void RichEdit::setDefaultAttributes(const QColor &color, const QString &name, int points)
{
    QFont font = document()->defaultFont();
    font.setFamilies({name});
    if (points > 0)
        font.setPointSize(points);
    document()->setDefaultFont(font);
    m_automaticTextColor = false;
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
    QTextCharFormat format;
    format.setFontFamilies({name});
    if (points > 0)
        format.setFontPointSize(points);
    format.setForeground(color);
    mergeCurrentCharFormat(format);
}

bool RichEdit::modified() const
{
    return document()->isModified();
}

void RichEdit::setModified(bool modified)
{
    document()->setModified(modified);
}

bool RichEdit::wordWrap() const
{
    return lineWrapMode() != QTextEdit::NoWrap;
}

void RichEdit::setWordWrap(bool on)
{
    setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn);
}

QColor RichEdit::backgroundColor() const
{
    return palette().color(QPalette::Base);
}

void RichEdit::setBackgroundColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
    applyAutomaticTextColor();
}

QColor RichEdit::automaticTextColor() const
{
    return qGray(backgroundColor().rgb()) >= 128 ? QColor(Qt::black) : QColor(Qt::white);
}

void RichEdit::applyAutomaticTextColor()
{
    // A dark desktop theme's text colour is light: on the document's own (white) background,
    // text without a colour would vanish.
    if (!m_automaticTextColor)
        return;
    QPalette p = palette();
    p.setColor(QPalette::Text, automaticTextColor());
    setPalette(p);
}

void RichEdit::giveTypedTextTheShownColor()
{
    // Text without a colour of its own is drawn in the default colour but saved without one, and
    // would come back in the automatic colour: after the whole text was deleted, Qt's format for
    // the next typed text has lost the default's colour.
    if (m_automaticTextColor || isReadOnly() || textCursor().charFormat().hasProperty(QTextFormat::ForegroundBrush))
        return;
    QTextCharFormat format;
    format.setForeground(palette().color(QPalette::Text));
    mergeCurrentCharFormat(format);
}

bool RichEdit::loadFromFile(const QString &path)
{
    // Read into a document no view is laying out yet, so that nothing is laid out after every
    // inserted run; the layout then does what is on the screen first and the rest in steps.
    auto loaded = std::make_unique<QTextDocument>(this);
    loaded->setDefaultFont(document()->defaultFont());
    loaded->setDefaultTextOption(document()->defaultTextOption());
    loaded->setPageSize(document()->pageSize());
    loaded->setDocumentMargin(document()->documentMargin());
    codec::TextEncoding encoding;
    documentio::PendingText rest;
    const documentio::Format format = documentio::load(path, *loaded, &encoding, &rest);
    m_textEncoding = encoding;
    m_pendingText = std::move(rest);
    adoptDocument(loaded.get());
    setDocument(loaded.release()); // the previous document, a child of this control, is deleted
    // Plain text takes the default character format; Rich Text Format brings its own, and its
    // runs without a colour are drawn in the automatic colour, not the default's.
    m_automaticTextColor = format == documentio::Format::Rtf;
    applyAutomaticTextColor();
    // Typing goes on with the format at the start of the document, as after opening a file.
    moveCursor(QTextCursor::Start);
    return format == documentio::Format::PlainText;
}

void RichEdit::loadFromFileAs(const QString &path, codec::TextEncoding::Charset charset)
{
    auto loaded = std::make_unique<QTextDocument>(this);
    loaded->setDefaultFont(document()->defaultFont());
    loaded->setDefaultTextOption(document()->defaultTextOption());
    loaded->setPageSize(document()->pageSize());
    loaded->setDocumentMargin(document()->documentMargin());
    const codec::TextEncoding encoding = documentio::loadAs(path, *loaded, charset);
    m_textEncoding = encoding;
    m_pendingText = {};
    adoptDocument(loaded.get());
    setDocument(loaded.release());
    moveCursor(QTextCursor::Start);
}

QString RichEdit::charactersNotHeld()
{
    completeLoad();
    const bool unicode = m_textEncoding.charset != codec::TextEncoding::Cp932;
    return codec::charactersNotHeld(documentio::plainTextFrom(*document(), unicode, m_textEncoding.lineEnd),
                                    m_textEncoding);
}

bool RichEdit::hasFormatting() const
{
    const QTextDocument *doc = document();
    const QFont base = doc->defaultFont();
    const QColor text = palette().color(QPalette::Text);
    if (!doc->rootFrame()->childFrames().isEmpty())
        return true; // tables
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat() || f.fontWeight() > QFont::Normal || f.fontItalic() || f.fontUnderline()
                || f.fontStrikeOut())
                return true;
            if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().color() != text)
                return true;
            const QStringList families = f.fontFamilies().toStringList();
            if (!families.isEmpty() && families.first() != base.families().value(0, base.family()))
                return true;
            if (f.hasProperty(QTextFormat::FontPointSize) && qRound(f.fontPointSize()) != base.pointSize())
                return true;
        }
    }
    return false;
}

void RichEdit::saveToFile(const QString &path)
{
    completeLoad();
    m_textEncoding = documentio::save(path, *document(), m_plainTextMode, m_textEncoding);
}

void RichEdit::completeLoad()
{
    // Asked for by input, a save or a paste (also while the parts go in): the rest goes in at
    // once, so that what comes next finds the whole document.
    // A megabyte at a time: the rest is never decoded whole.
    while (!m_pendingText.isEmpty())
        documentio::appendPlainTextPart(*document(), m_pendingText, 1024 * 1024, 1024 * 1024, &m_textEncoding.forms);
}

void RichEdit::continueLoad()
{
    if (m_loadingInParts || m_pendingText.isEmpty())
        return;
    // Parts small enough that the window repaints and answers the window manager between them,
    // large enough that what each costs the view is no matter (a few milliseconds apiece); input
    // stays queued until the last part is in, so a key lands where it would after the whole load.
    constexpr qsizetype kPartBytes = 256 * 1024, kPartLines = 8192;
    const QPointer<RichEdit> self(this);
    const QPointer<QTextDocument> loading(document());
    m_loadingInParts = true;
    while (!m_pendingText.isEmpty()) {
        documentio::appendPlainTextPart(*document(), m_pendingText, kPartBytes, kPartLines, &m_textEncoding.forms);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!self)
            return;
        if (document() != loading || !isVisible())
            break; // another document came in, or the window was closed: the rest waits for a use
    }
    m_loadingInParts = false;
}

void RichEdit::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    // The first screen of a large text file is on its way to the screen: the rest follows now.
    if (!m_pendingText.isEmpty() && !m_loadingInParts)
        QTimer::singleShot(0, this, &RichEdit::continueLoad);
}

namespace {
// Input that may reach beyond the part of a text file already in the document.
bool takesInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::Drop: return true;
    default: return false;
    }
}
} // namespace

namespace {
// The local files a drag carries, or none when it carries anything else too.
QStringList droppedFiles(const QEvent *event)
{
    const QMimeData *data = nullptr;
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)
        data = static_cast<const QDragMoveEvent *>(event)->mimeData();
    else if (event->type() == QEvent::Drop)
        data = static_cast<const QDropEvent *>(event)->mimeData();
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        paths << url.toLocalFile();
    }
    return paths;
}
} // namespace

bool RichEdit::viewportEvent(QEvent *event)
{
    if (const QStringList files = droppedFiles(event); !files.isEmpty()) {
        auto *drag = static_cast<QDropEvent *>(event);
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        if (event->type() == QEvent::Drop)
            emit filesDropped(files);
        return true;
    }
    if (takesInput(event))
        completeLoad();
    return QTextEdit::viewportEvent(event);
}

void RichEdit::keyPressEvent(QKeyEvent *event)
{
    emit keyDown(event);
    if (!event->text().isEmpty() && !textCursor().hasSelection())
        giveTypedTextTheShownColor();
    // A key that the input method passes on while it composes is no part of the composition. An
    // edit it makes elsewhere in the document would leave the composition drawn at a place its
    // text no longer has: the composition goes into the document first.
    if (composing()
        && (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)
            || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)))
        commitComposition();
    // A new paragraph goes on in the format being typed, also after an empty line: Qt's own
    // Return on an empty line resets the paragraph to the default format instead.
    if (!isReadOnly() && event->matches(QKeySequence::InsertParagraphSeparator)) {
        QTextCursor cursor = textCursor();
        QTextCharFormat format = cursor.charFormat();
        format.clearProperty(QTextFormat::ObjectType);
        const QTextBlockFormat own = cursor.blockFormat();
        cursor.beginEditBlock();
        cursor.insertBlock(own, format);
        // The line end a text file's line was read with stays at the end of that line; the one
        // just typed is new and takes the file's usual one.
        if (own.hasProperty(documentio::kLineEndProperty)) {
            QTextBlockFormat first = own;
            first.clearProperty(documentio::kLineEndProperty);
            QTextCursor(cursor.block().previous()).setBlockFormat(first);
        }
        cursor.endEditBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
        event->accept();
        return;
    }
    if (tableTabKey(*this, event)) {
        event->accept();
        return;
    }
    if (pieceKey(event))
        return;
    // Keys other than copy and cut offer the selection they leave as the primary selection.
    const bool copies = event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut);
    const QScopedValueRollback lazy(m_lazySelection, !copies);
    QTextEdit::keyPressEvent(event);
}

void RichEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Told to forget a composition we committed, an input method that commits its composition on
    // reset (Mozc under ibus) sends the same text once more: that copy is dropped.
    if (!m_committedComposition.isEmpty() && (!event->commitString().isEmpty() || !event->preeditString().isEmpty())) {
        const QString committed = std::exchange(m_committedComposition, QString());
        if (event->commitString() == committed && event->preeditString().isEmpty() && event->replacementLength() == 0
            && !composing() && !m_committedCompositionEchoes.hasExpired()) {
            event->accept();
            return;
        }
    }
    // An event that leaves an empty composition empty comes from a focus change, not from a key.
    const bool changes = !event->commitString().isEmpty() || event->replacementLength() != 0
                         || !event->preeditString().isEmpty() || composing();
    if (changes && !m_committingComposition)
        emit inputMethodKey();
    if (!event->commitString().isEmpty() && !textCursor().hasSelection())
        giveTypedTextTheShownColor();
    QTextEdit::inputMethodEvent(event);
}

QString RichEdit::composition() const
{
    const QTextLayout *layout = textCursor().block().layout();
    return layout ? layout->preeditAreaText() : QString();
}

void RichEdit::commitComposition()
{
    if (!composing())
        return;
    // Committed for the program's own reasons, not by a key of the user's.
    const QScopedValueRollback committing(m_committingComposition, true);
    m_committedComposition.clear();
    const QString shown = composition();
    // The input method commits into the focus object, and then forgets its composition.
    if (hasFocus())
        QGuiApplication::inputMethod()->commit();
    if (composing()) {
        // No input method took its composition back (none runs here): commit what is shown.
        QInputMethodEvent commit;
        commit.setCommitString(composition());
        QCoreApplication::sendEvent(this, &commit);
        QGuiApplication::inputMethod()->reset();
    }
    m_committedComposition = shown;
    m_committedCompositionEchoes.setRemainingTime(2000);
}

// ---- the layout ----

bool RichEdit::isLaidOut() const
{
    return !m_layout || m_layout->isSettled();
}

void RichEdit::adoptDocument(QTextDocument *doc)
{
    auto *layout = new TextFlowLayout(doc);
    connect(layout, &TextFlowLayout::anchorMoved, this, &RichEdit::keepStill);
    connect(layout, &TextFlowLayout::settled, this, &RichEdit::layoutSettled);
    layout->registerHandler(textproperty::KeptObject, new KeptObjectPainter(layout));
    m_layout = layout;
    m_navigation.setLayout(layout);
    updateViewport();
    doc->setDocumentLayout(layout);
}

// QTextEdit finds the caret through the lines of the paragraph's own QTextLayout; a paragraph
// laid out in pieces has none, so the control's guess is the paragraph's top left corner. Its
// requests to show the caret and to repaint it go through here and are put right.
void RichEdit::hookControl()
{
    for (QObject *child : children()) {
        if (!child->inherits("QWidgetTextControl"))
            continue;
        disconnect(child, SIGNAL(visibilityRequest(QRectF)), this, nullptr);
        connect(child, SIGNAL(visibilityRequest(QRectF)), this, SLOT(showRect(QRectF)));
        connect(child, SIGNAL(updateRequest(QRectF)), this, SLOT(controlUpdated()));
        return;
    }
}

void RichEdit::updateViewport()
{
    if (m_layout && !m_keepingStill)
        m_layout->setViewport(QRectF(horizontalScrollBar()->value(), verticalScrollBar()->value(), viewport()->width(),
                                     viewport()->height()));
}

void RichEdit::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    updateViewport();
}

// Blocks above the view got their heights: the view follows what it showed. What is on the
// screen is still right, so the scroll moves no pixels.
void RichEdit::keepStill(const QPointF &topLeft)
{
    const QPoint value = topLeft.toPoint();
    {
        const QScopedValueRollback still(m_keepingStill, true);
        horizontalScrollBar()->setValue(value.x());
        verticalScrollBar()->setValue(value.y());
    }
    if (horizontalScrollBar()->value() != value.x() || verticalScrollBar()->value() != value.y())
        viewport()->update();
    updateViewport();
}

void RichEdit::scrollContentsBy(int dx, int dy)
{
    if (m_keepingStill) {
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
        return;
    }
    QTextEdit::scrollContentsBy(dx, dy);
}

bool RichEdit::inPieces(int position) const
{
    return m_layout && m_layout->isPieced(document()->findBlock(position));
}

void RichEdit::showRect(const QRectF &requested)
{
    QRectF rect = requested;
    const QTextCursor cursor = textCursor();
    if (m_layout && inPieces(cursor.position())) {
        // The control's guess for the caret of a paragraph in pieces: its top left, 10 high.
        const QRectF block = m_layout->blockBoundingRect(cursor.block());
        if (qAbs(requested.top() - block.top()) < 0.5 && qAbs(requested.left() + 5 - block.left()) < 0.5
            && qAbs(requested.height() - 10) < 0.5)
            rect = m_layout->caretRect(cursor.position()).adjusted(-5, 0, 5, 0);
    }
    if (m_layout)
        m_layout->flushNow(); // the scroll range first, for what was just laid out
    const QRect r = rect.toAlignedRect();
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    if (r.left() < h->value())
        h->setValue(r.left());
    else if (r.right() + 1 > h->value() + viewport()->width())
        h->setValue(r.right() + 1 - viewport()->width());
    if (r.top() < v->value())
        v->setValue(r.top());
    else if (r.bottom() + 1 > v->value() + viewport()->height())
        v->setValue(r.bottom() + 1 - viewport()->height());
}

void RichEdit::controlUpdated()
{
    if (!m_layout)
        return;
    const QTextCursor cursor = textCursor();
    const bool pieces = inPieces(cursor.position()) || (cursor.hasSelection() && inPieces(cursor.anchor()));
    // The control repaints where it thinks the caret and the selection are; in a paragraph in
    // pieces that is elsewhere, so all that is shown is painted again.
    if (pieces || m_selectionInPieces)
        viewport()->update();
    m_selectionInPieces = pieces;
}

QVariant RichEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The text around the caret, for input methods that read it (reconversion, prediction):
    // about a thousand characters of the paragraph, not all of it. Mozc refuses requests over
    // 128 KiB and logs each one, and a whole huge paragraph costs a copy on every key.
    if (query == Qt::ImSurroundingText || query == Qt::ImCursorPosition || query == Qt::ImAnchorPosition) {
        constexpr int kAround = 500;
        const QTextCursor cursor = textCursor();
        const QTextBlock block = cursor.block();
        const int length = block.length() - 1; // without the paragraph's end
        const int position = cursor.position() - block.position();
        const int anchor = qBound(0, cursor.anchor() - block.position(), length);
        int from = qMax(0, qMin(position, anchor) - kAround);
        int to = qMin(length, qMax(position, anchor) + kAround);
        if (to - from > 4 * kAround) { // a long selection: the part around the caret
            from = qMax(0, position - kAround);
            to = qMin(length, position + kAround);
        }
        if (query == Qt::ImCursorPosition)
            return position - from;
        if (query == Qt::ImAnchorPosition)
            return qBound(0, anchor - from, to - from);
        QTextCursor window(document());
        window.setPosition(block.position() + from);
        window.setPosition(block.position() + to, QTextCursor::KeepAnchor);
        return window.selectedText();
    }
    if ((query == Qt::ImCursorRectangle || query == Qt::ImAnchorRectangle) && m_layout) {
        const QTextCursor cursor = textCursor();
        const int position = query == Qt::ImCursorRectangle ? cursor.position() : cursor.anchor();
        if (inPieces(position)) {
            const QRectF caret = m_layout->caretRect(position, query == Qt::ImCursorRectangle ? m_preeditCursor : 0);
            return caret.translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        }
    }
    return QTextEdit::inputMethodQuery(query);
}

// ---- keys and the mouse in a paragraph laid out in pieces ----

void RichEdit::moveTo(int position, QTextCursor::MoveMode mode)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(qBound(0, position, document()->characterCount() - 1), mode);
    setTextCursor(cursor);
    offerSelection();
}

void RichEdit::offerSelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!textCursor().hasSelection() || !clipboard->supportsSelection())
        return;
    const QScopedValueRollback lazy(m_lazySelection, true);
    clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
}

// Cursor moves that QTextCursor makes through the lines or characters of a paragraph's own
// QTextLayout: for a paragraph in pieces they are made here, by the pieces. Returns false for
// every other key and place.
bool RichEdit::pieceKey(QKeyEvent *event)
{
    if (!m_layout || isReadOnly())
        return false;
    const PieceNavigation::Key key = PieceNavigation::keyFor(event);
    QTextCursor cursor = textCursor();
    if (!m_navigation.takes(key, cursor))
        return false;
    event->accept();
    if (key.deletes) {
        if (!cursor.hasSelection())
            cursor.setPosition(m_navigation.target(key, cursor, 0), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        setTextCursor(cursor);
        return true;
    }
    const int target = m_navigation.target(key, cursor, viewport()->height());
    if (key.isPage())
        verticalScrollBar()->triggerAction(key.move == PieceNavigation::Move::PageUp
                                               ? QAbstractSlider::SliderPageStepSub
                                               : QAbstractSlider::SliderPageStepAdd);
    moveTo(target, key.mode);
    if (key.isVertical())
        m_navigation.arrived(textCursor().position());
    return true;
}

void RichEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_layout) {
        const int position = cursorForPosition(event->position().toPoint()).position();
        if (inPieces(position)) {
            // A word of a paragraph in pieces, by the words the pieces find.
            const int start = m_layout->previousCursorPosition(
                m_layout->nextCursorPosition(position, QTextLayout::SkipWords), QTextLayout::SkipWords);
            const int end = m_layout->nextCursorPosition(start, QTextLayout::SkipWords);
            QTextCursor cursor = textCursor();
            cursor.setPosition(start);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            setTextCursor(cursor);
            offerSelection();
            m_tripleClick.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
            m_tripleClickAt = event->position().toPoint();
            event->accept();
            return;
        }
    }
    const QScopedValueRollback lazy(m_lazySelection, true);
    QTextEdit::mouseDoubleClickEvent(event);
}

void RichEdit::mousePressEvent(QMouseEvent *event)
{
    if (m_tripleClick.isActive() && event->button() == Qt::LeftButton
        && (event->position().toPoint() - m_tripleClickAt).manhattanLength()
               < QGuiApplication::styleHints()->startDragDistance()) {
        m_tripleClick.stop();
        QTextCursor cursor = textCursor();
        const QTextBlock block = cursor.block();
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
        offerSelection();
        event->accept();
        return;
    }
    m_tripleClick.stop();
    const QScopedValueRollback lazy(m_lazySelection, true);
    QTextEdit::mousePressEvent(event);
}

void RichEdit::mouseMoveEvent(QMouseEvent *event)
{
    // A drag starts here and takes the text as it is.
    const QScopedValueRollback lazy(m_lazySelection, false);
    QTextEdit::mouseMoveEvent(event);
}

void RichEdit::mouseReleaseEvent(QMouseEvent *event)
{
    const QScopedValueRollback lazy(m_lazySelection, true);
    QTextEdit::mouseReleaseEvent(event);
}

bool RichEdit::event(QEvent *event)
{
    if (takesInput(event))
        completeLoad();
    // Where the caret stands in a composition, which the control keeps to itself.
    if (event->type() == QEvent::InputMethod) {
        const auto *im = static_cast<QInputMethodEvent *>(event);
        m_preeditCursor = int(im->preeditString().size());
        for (const QInputMethodEvent::Attribute &a : im->attributes()) {
            if (a.type == QInputMethodEvent::Cursor)
                m_preeditCursor = a.start;
        }
    }
    return QTextEdit::event(event);
}

void RichEdit::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
        return;
    }
    QTextEdit::timerEvent(event);
}
