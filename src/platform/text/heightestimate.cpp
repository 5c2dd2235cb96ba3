/*
 * Guesses paragraph heights from running totals: learn() adds measured text, and height() derives
 * from the totals how many characters a line holds. reset() clears the totals and falls back on
 * the font, but leaves the wrap width as it was.
 */
#include "platform/text/heightestimate.h"

#include <QChar>
#include <QFontMetricsF>

#include <cmath>

namespace {
// Lines learned before the estimates are made again once.
constexpr qreal RipeLines = 200;
} // namespace

void HeightEstimate::reset(const QFont &font)
{
    const QFontMetricsF metrics(font);
    m_sampleChars = m_sampleLines = m_sampleHeight = 0;
    m_lineHeight = std::ceil(metrics.lineSpacing());
    m_charWidth = qMax(qreal(1), metrics.horizontalAdvance(QChar(0x3042)) * 0.75);
    m_ripeTaken = false;
}

void HeightEstimate::setWrapWidth(qreal width)
{
    // The characters are scaled and not the lines: 1000 characters in 50 lines at width 400 count
    // as 1500 at width 600, so a line goes from 20 to 30.
    if (m_wrapWidth > 0 && width > 0 && m_sampleLines > 0)
        m_sampleChars *= width / m_wrapWidth;
    m_wrapWidth = width;
}

void HeightEstimate::learn(int characters, int lines, qreal height)
{
    if (lines <= 0)
        return;
    m_sampleChars += characters;
    m_sampleLines += lines;
    m_sampleHeight += height;
    m_lineHeight = m_sampleHeight / m_sampleLines;
}

qreal HeightEstimate::height(int length) const
{
    int lines = 1;
    if (m_wrapWidth > 0) {
        const qreal perLine = m_sampleLines > 0 ? m_sampleChars / m_sampleLines : m_wrapWidth / m_charWidth;
        // With 30 characters to a line, 61 characters take 3 lines; an empty paragraph still takes
        // one.
        lines = qMax(1, int(std::ceil(length / qMax(qreal(1), perLine))));
    }
    return std::round(lines * m_lineHeight);
}

bool HeightEstimate::takeRipe()
{
    if (m_ripeTaken || m_sampleLines < RipeLines)
        return false;
    m_ripeTaken = true;
    return true;
}
