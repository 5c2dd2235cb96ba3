#include "platform/richedit.h"

#include "platform/documentio.h"

#include <QApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <optional>

RichEdit::RichEdit(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(false);
}

namespace {
// The clipboard contents of a copy from a RichEdit: the fragment itself for pastes within this
// process, HTML and plain text for everyone else.
class RichEditMimeData final : public QMimeData {
public:
    explicit RichEditMimeData(const QTextDocumentFragment &fragment) : m_fragment(fragment) {}
    const QTextDocumentFragment &fragment() const { return m_fragment; }

    QStringList formats() const override { return {QStringLiteral("text/plain"), QStringLiteral("text/html")}; }
    bool hasFormat(const QString &mimeType) const override { return formats().contains(mimeType); }

protected:
    // Made when asked for: a large copy costs nothing until someone pastes it elsewhere.
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        if (mimeType == QLatin1String("text/html"))
            return m_fragment.toHtml();
        if (mimeType == QLatin1String("text/plain"))
            return m_fragment.toPlainText();
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    QTextDocumentFragment m_fragment;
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
QTextCharFormat keptCharFormat(const QTextCharFormat &from)
{
    QTextCharFormat out;
    for (const int property : {int(QTextFormat::FontFamilies), int(QTextFormat::FontFamily), int(QTextFormat::FontPointSize),
                               int(QTextFormat::FontWeight), int(QTextFormat::FontItalic), int(QTextFormat::FontUnderline),
                               int(QTextFormat::TextUnderlineStyle), int(QTextFormat::FontStrikeOut),
                               int(QTextFormat::FontFixedPitch), RichEdit::CharsetProperty, RichEdit::PitchProperty}) {
        if (from.hasProperty(property))
            out.setProperty(property, from.property(property));
    }
    if (from.hasProperty(QTextFormat::ForegroundBrush) && from.foreground().style() == Qt::SolidPattern)
        out.setForeground(from.foreground().color());
    return out;
}

// Inserts rich text from elsewhere as what the document can hold and save: its text, line
// breaks and character formats, each of its paragraphs, list items and table cells a plain
// paragraph; pictures and other embedded objects are left out.
void insertKeepable(QTextCursor &cursor, const QTextDocument &source)
{
    bool first = true;
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        if (!first)
            cursor.insertBlock();
        first = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.charFormat().isImageFormat())
                continue;
            QString text = fragment.text();
            text.remove(QChar(QChar::ObjectReplacementCharacter));
            text.remove(QChar(0xFDD0)); // frame markers
            text.remove(QChar(0xFDD1));
            if (!text.isEmpty())
                cursor.insertText(text, keptCharFormat(fragment.charFormat()));
        }
    }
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
    a.charset = format.hasProperty(CharsetProperty) ? format.intProperty(CharsetProperty) : TextAttributes::ShiftJisCharset;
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
    if (cursor.hasSelection() && mergeChangesNothing(document(), cursor.selectionStart(), cursor.selectionEnd(), format))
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
    return new RichEditMimeData(textCursor().selection());
}

bool RichEdit::canInsertFromMimeData(const QMimeData *source) const
{
    // A picture alone is nothing the document can keep.
    return dynamic_cast<const RichEditMimeData *>(source) || source->hasHtml() || source->hasText();
}

void RichEdit::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly())
        return;
    QTextCursor cursor = textCursor();
    if (const auto *ours = dynamic_cast<const RichEditMimeData *>(source)) {
        cursor.insertFragment(ours->fragment());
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
}

void RichEdit::loadFromFile(const QString &path)
{
    // Read into a document no view is laying out yet: the control then lays the text out in
    // steps while the window stays responsive, instead of after every inserted run.
    auto loaded = std::make_unique<QTextDocument>(this);
    loaded->setDefaultFont(document()->defaultFont());
    loaded->setDefaultTextOption(document()->defaultTextOption());
    codec::TextEncoding encoding;
    const documentio::Format format = documentio::load(path, *loaded, &encoding);
    m_textEncoding = encoding;
    setDocument(loaded.release()); // the previous document, a child of this control, is deleted
    // Plain text takes the default character format; Rich Text Format brings its own, and its
    // runs without a colour are drawn in the window text colour, not the default's.
    if (format == documentio::Format::Rtf) {
        QPalette p = palette();
        p.setColor(QPalette::Text, QApplication::palette(this).color(QPalette::Text));
        setPalette(p);
    }
    // Typing goes on with the format at the start of the document, as after opening a file.
    moveCursor(QTextCursor::Start);
}

void RichEdit::saveToFile(const QString &path)
{
    m_textEncoding = documentio::save(path, *document(), m_plainTextMode, m_textEncoding);
}

void RichEdit::keyPressEvent(QKeyEvent *event)
{
    emit keyDown(event);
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
        cursor.insertBlock(cursor.blockFormat(), format);
        setTextCursor(cursor);
        ensureCursorVisible();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void RichEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // An event that leaves an empty composition empty comes from a focus change, not from a key.
    const bool changes = !event->commitString().isEmpty() || event->replacementLength() != 0
        || !event->preeditString().isEmpty() || composing();
    if (changes)
        emit inputMethodKey();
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
}
