/*
 * Ends a slide-show tick and turns the timing text into an interval.
 */
#include "saver/slideschedule.h"

#include "platform/base/errors.h"
#include "platform/base/numbers.h"

#include <limits>

namespace slideschedule {

void finishTick(SaverState &state, int interval, int rowCount)
{
    if (state.SlideTick < std::numeric_limits<int>::max())
        ++state.SlideTick;
    // With interval 2, SlideTick goes 0, 1, 2; the next count, 3, becomes 0, so every third tick
    // loads.
    if (interval < state.SlideTick)
        state.SlideTick = 0;
    if (state.SlideRow > rowCount)
        state.SlideRow = 1;
}

int interval(const QString &timing)
{
    try {
        return numbers::strictNumber(timing);
    } catch (const AppError &) {
        return 10;
    }
}

} // namespace slideschedule
