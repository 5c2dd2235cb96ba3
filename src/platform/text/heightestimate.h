#pragma once

#include <QtGlobal>

class QFont;

// The height of text not laid out yet, from what the laid-out text has shown: how high a line
// is and how many characters one holds. Until anything is laid out, a line is as high as the
// font's and holds characters about three quarters of a full-width one wide.
class HeightEstimate {
public:
    // Starts again from the font alone.
    void reset(const QFont &font);
    // Lines wrap at this width; 0 for lines that never wrap (one line per paragraph). What was
    // learnt is kept, the characters a line holds taken as in proportion to its width.
    void setWrapWidth(qreal width);

    // A laid-out run of text: so many characters took so many lines, so high.
    void learn(int characters, int lines, qreal height);
    // The estimated height of a paragraph of length characters, in whole pixels, as laid-out
    // lines are: a view then follows blocks above it by whole pixels.
    qreal height(int length) const;

    qreal lineHeight() const { return m_lineHeight; }
    qreal charWidth() const { return m_charWidth; }
    // True once after a reset, when enough lines were learned for the estimates of the text not
    // laid out yet to be worth making again.
    bool takeRipe();

private:
    qreal m_wrapWidth = 0;
    qreal m_lineHeight = 16;
    qreal m_charWidth = 10;
    qreal m_sampleChars = 0;
    qreal m_sampleLines = 0;
    qreal m_sampleHeight = 0;
    bool m_ripeTaken = false;
};
