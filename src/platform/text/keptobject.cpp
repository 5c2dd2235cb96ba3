/*
 * Measures and paints a kept character from its format, in one of three forms: text at the font's
 * own size, a base with its reading above, or a small sign. intrinsicSize() and drawObject()
 * choose the form by the same tests in the same order and use the same scales, so a change to one
 * needs the other to follow.
 */
#include "platform/text/keptobject.h"

#include "platform/text/textproperties.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextCharFormat>

namespace {

QFont smaller(const QFont &font, qreal factor)
{
    // A QFont sized in pixels reports a point size of -1, so the pixel size is scaled instead.
    // Neither goes below 1, as Qt refuses sizes of zero or less.
    QFont out = font;
    if (font.pointSizeF() > 0)
        out.setPointSizeF(qMax<qreal>(1, font.pointSizeF() * factor));
    else if (font.pixelSize() > 0)
        out.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    return out;
}

constexpr qreal kMarkScale = 0.6;
constexpr qreal kRubyScale = 0.5;

} // namespace

QSizeF KeptObjectPainter::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    const QTextCharFormat chars = format.toCharFormat();
    const QFont font = chars.font();
    const QFontMetricsF metrics(font);
    const QString mark = format.stringProperty(textproperty::KeptMark);
    const QString ruby = format.stringProperty(textproperty::KeptRuby);
    // The height is the ascent alone, because the baseline is drawn at the rectangle's bottom;
    // descenders reach below it.
    if (format.boolProperty(textproperty::KeptMarkIsText))
        return {metrics.horizontalAdvance(mark), metrics.ascent()};
    if (!ruby.isEmpty()) {
        const QFontMetricsF rubyMetrics(smaller(font, kRubyScale));
        // The wider of the two sets the width, as both are centred in it: a base of 20 under a
        // reading of 30 starts 5 in.
        return {qMax(metrics.horizontalAdvance(mark), rubyMetrics.horizontalAdvance(ruby)),
                metrics.ascent() + rubyMetrics.height()};
    }
    const QFontMetricsF markMetrics(smaller(font, kMarkScale));
    // The 2 leaves one unit on either side, matching the left + 1 in drawObject(). The full font's
    // ascent is asked for so that the smaller sign has room to stand high.
    return {markMetrics.horizontalAdvance(mark) + 2, metrics.ascent()};
}

void KeptObjectPainter::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                                   const QTextFormat &format)
{
    const QTextCharFormat chars = format.toCharFormat();
    const QFont font = chars.font();
    const QString mark = format.stringProperty(textproperty::KeptMark);
    const QString ruby = format.stringProperty(textproperty::KeptRuby);
    // The pen and font set below must not carry over to what the caller paints next.
    painter->save();
    if (format.boolProperty(textproperty::KeptMarkIsText)) {
        if (chars.hasProperty(QTextFormat::ForegroundBrush))
            painter->setPen(chars.foreground().color());
        painter->setFont(font);
        painter->drawText(QPointF(rect.left(), rect.bottom()), mark);
    } else if (!ruby.isEmpty()) {
        // The base on the line's baseline (the rectangle's bottom), the reading centred above.
        if (chars.hasProperty(QTextFormat::ForegroundBrush))
            painter->setPen(chars.foreground().color());
        painter->setFont(font);
        const QFontMetricsF metrics(font);
        painter->drawText(QPointF(rect.center().x() - metrics.horizontalAdvance(mark) / 2, rect.bottom()), mark);
        const QFont rubyFont = smaller(font, kRubyScale);
        const QFontMetricsF rubyMetrics(rubyFont);
        painter->setFont(rubyFont);
        // The reading's descent ends where the base's ascent begins: with an ascent of 12 and a
        // descent of 2, its baseline is 14 above the bottom.
        painter->drawText(QPointF(rect.center().x() - rubyMetrics.horizontalAdvance(ruby) / 2,
                                  rect.bottom() - metrics.ascent() - rubyMetrics.descent()),
                          ruby);
    } else {
        // A sign set high and grey, as a reference mark is: seen, yet not taken for text.
        const QFont markFont = smaller(font, kMarkScale);
        painter->setFont(markFont);
        painter->setPen(QColor(128, 128, 128));
        // One ascent of the small font below the top, so that the sign hangs from the rectangle's
        // upper edge.
        painter->drawText(QPointF(rect.left() + 1, rect.top() + QFontMetricsF(markFont).ascent()), mark);
    }
    painter->restore();
}
