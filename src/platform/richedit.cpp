#include "platform/richedit.h"

#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

RichEdit::RichEdit(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(false);
}

namespace {
QString familyOf(const QTextCharFormat &format, const QFont &fallback)
{
    const QStringList families = format.fontFamilies().toStringList();
    return families.isEmpty() ? fallback.family() : families.constFirst();
}
} // namespace

TextAttributes RichEdit::selAttributes() const
{
    const QTextCursor cursor = textCursor();
    QTextCharFormat format;
    if (cursor.hasSelection()) {
        QTextCursor first(document());
        first.setPosition(cursor.selectionStart());
        first.movePosition(QTextCursor::NextCharacter);
        format = first.charFormat();
    } else {
        format = currentCharFormat();
    }
    const QFont base = document()->defaultFont();
    TextAttributes a;
    a.name = familyOf(format, base);
    const double points = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : base.pointSizeF();
    a.size = static_cast<int>(std::lround(points));
    if (format.fontWeight() >= QFont::Bold)
        a.style |= TextAttributes::Bold;
    if (format.fontItalic())
        a.style |= TextAttributes::Italic;
    if (format.fontUnderline())
        a.style |= TextAttributes::Underline;
    if (format.fontStrikeOut())
        a.style |= TextAttributes::StrikeOut;
    a.color = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                               : palette().color(QPalette::Text);
    return a;
}

void RichEdit::mergeSelFormat(const QTextCharFormat &format)
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        cursor.mergeCharFormat(format);
    }
    mergeCurrentCharFormat(format);
}

void RichEdit::setSelAttributes(const TextAttributes &attributes)
{
    QTextCharFormat format;
    format.setFontFamilies({attributes.name});
    if (attributes.size > 0)
        format.setFontPointSize(attributes.size);
    format.setFontWeight(attributes.style & TextAttributes::Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(attributes.style & TextAttributes::Italic);
    format.setFontUnderline(attributes.style & TextAttributes::Underline);
    format.setFontStrikeOut(attributes.style & TextAttributes::StrikeOut);
    format.setForeground(attributes.color);
    mergeSelFormat(format);
}

void RichEdit::setSelStyle(int style)
{
    QTextCharFormat format;
    format.setFontWeight(style & TextAttributes::Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style & TextAttributes::Italic);
    format.setFontUnderline(style & TextAttributes::Underline);
    format.setFontStrikeOut(style & TextAttributes::StrikeOut);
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
    QTextCharFormat format;
    format.setFontFamilies({name});
    mergeSelFormat(format);
}

void RichEdit::setSelColor(const QColor &color)
{
    QTextCharFormat format;
    format.setForeground(color);
    mergeSelFormat(format);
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

void RichEdit::loadFromFile(const QString &)
{
}

void RichEdit::saveToFile(const QString &) const
{
}

void RichEdit::keyPressEvent(QKeyEvent *event)
{
    emit keyDown(event);
    QTextEdit::keyPressEvent(event);
}
