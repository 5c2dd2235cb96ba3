/*
 * Breaks a paragraph into lines and stacks them, between the beginLayout() and endLayout() that
 * QTextLayout requires. lineMetrics() turns the format's line height into distances for one line,
 * and flowLines() adds them up into positions and the size of the whole.
 */
#include "platform/text/lineflow.h"

#include <QTextFormat>
#include <QTextLayout>

#include <cmath>

namespace lineflow {

namespace {

struct LineMetrics {
    qreal advance = 0; // to the next line
    qreal bottom = 0;  // to the line's own bottom
    qreal adjust = 0;  // moves the line up within its advance
};

LineMetrics lineMetrics(const QTextBlockFormat &format, const QTextLine &line)
{
    LineMetrics m;
    const qreal height = line.height();
    const qreal raw = std::ceil(line.ascent() + line.descent() + line.leading());
    m.advance = format.lineHeight(raw, 1);
    m.bottom = format.lineHeight(height, 1);
    switch (format.lineHeightType()) {
    case QTextBlockFormat::FixedHeight:
        // With an ascent of 20, no leading and a fixed height of 20, the line moves up by 20 - 16
        // = 4.
        m.adjust = line.ascent() + qMax(line.leading(), qreal(0)) - m.advance * 4 / 5;
        break;
    case QTextBlockFormat::MinimumHeight: m.adjust = height - m.advance; break;
    default: break;
    }
    return m;
}

} // namespace

Flow flowLines(QTextLayout *layout, const QTextBlockFormat &format, qreal available, qreal firstX, qreal indent,
               bool rtl)
{
    Flow flow;
    qreal y = 0;
    qreal bottom = 0;
    layout->beginLayout();
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        const bool first = flow.lines == 0;
        const qreal lineIndent = first ? indent : 0;
        // With 300 available, firstX 10 and an indent of 20, the first line is 270 wide from x =
        // 30. Right to left it starts at 0, and the narrower width keeps the indent free on the
        // right.
        line.setLineWidth(qMax(qreal(0), available - lineIndent - (first && !rtl ? firstX : 0)));
        const LineMetrics m = lineMetrics(format, line);
        const qreal x = rtl ? 0 : (first ? firstX + lineIndent : 0);
        line.setPosition(QPointF(x, y - m.adjust));
        bottom = qMax(bottom, y + m.bottom);
        y += m.advance;
        flow.widest = qMax(flow.widest, line.x() + line.naturalTextWidth());
        flow.lastAdvance = m.advance;
        flow.lastEnd = line.x() + line.naturalTextWidth();
        ++flow.lines;
    }
    layout->endLayout();
    // A line's bottom can lie beyond the sum of the advances, so the larger one counts.
    flow.height = qMax(y, bottom);
    return flow;
}

} // namespace lineflow
