#pragma once

#include "saver/saverstate.h"

#include <QString>

// The timing of the slide show, without the pictures: a load every interval + 1 ticks, the
// entries visited 1..rows and round again.
namespace slideschedule {

// True when this tick loads entry state.SlideRow.
inline bool loadDue(const SaverState &state)
{
    return state.SlideTick == 0;
}

// After a load: the next entry is due next time (wrapping happens at the end of the tick).
inline void advanceRow(SaverState &state)
{
    ++state.SlideRow;
}

// Counts the tick, restarts the interval after `interval` + 1 ticks and wraps past the last row.
void finishTick(SaverState &state, int interval, int rowCount);

// The interval in seconds from TTiming. Only whole numbers are intervals; anything else would
// fail on every tick of the saver while the user is away, so it stands for the default 10.
int interval(const QString &timing);

} // namespace slideschedule
