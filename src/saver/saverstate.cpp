/*
 * Puts phase, marquee, slides and colours at their start, leaving IdleCount untouched.
 */
#include "saver/saverstate.h"

void InitSaverState(SaverState &state)
{
    state.Phase = 1;
    state.MarqueeX = 0;
    state.MarqueeY = 0;
    state.SlideRow = 1;
    state.SlideTick = 0;
    state.TextColors = {0, 255, 65280, 65535, 16776960, 32896};
}
