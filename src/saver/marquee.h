#pragma once

#include "saver/saverstate.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

class QDateTime;

// Where the moving text of the clock, date or motto goes at this tick, and in which colour.
struct MarqueePlacement {
    int color = 0; // Windows colour value 0x00BBGGRR
    int x = 0;
    int y = 0;
};

// One marquee step for a label of the given size (its previous text in the new font): takes the
// colour of the current pass, restarts at the right edge once the text has wholly left on the
// left (moving on to nextPhase and the next colour), moves 5 pixels left and centres vertically.
// The colour is taken before the restart, so a new pass shows its own colour from its second step.
MarqueePlacement advanceMarquee(SaverState &state, QSize label, int nextPhase);

// The logo's picture for this tick (1..7) by the frame sequence 1 2 3 4 3 2 1 5 6 7 6 5; moves
// on to the next frame.
int advanceLogoFrame(SaverState &state);

// Top-left corner that centres an item of this size on the panel, halves rounded toward zero.
QPoint centredOnPanel(const SaverState &state, QSize item);

// The texts of the clock, the date and the logo's time with seconds.
QString marqueeClockText(const QDateTime &at);
QString marqueeDateText(const QDateTime &at);
QString logoTimeText(const QDateTime &at);

// The point size a size field gives a marquee label, or none to keep the label's size. Only whole
// numbers from 1 are sizes: anything else would fail at every tick while the user is away. Sizes
// beyond what the settings dialog steps to are capped there.
std::optional<int> marqueeFontSize(const QString &field);
inline constexpr int kLargestFontSize = 1638;
