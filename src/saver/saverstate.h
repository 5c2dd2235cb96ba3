#pragma once

#include <array>

// The run-time state of the saver displays. It survives the end of a saver: the next one resumes
// the marquee, colour cycle, logo and slide sequence where the last one stopped.
struct SaverState {
    int TicksPerMinute = 0;
    int IdleCount = 0;
    int Phase = 0;
    int MarqueeX = 0;
    int MarqueeY = 0;
    int PanelWidth = 0;
    int PanelHeight = 0;
    std::array<int, 6> TextColors{};
    int ColorIndex = 0;
    int LogoFrame = 0;
    int SlideRow = 0;
    int SlideTick = 0;
};

// Phase 1, marquee at 0/0, slide row 1, tick 0, the five marquee colours.
void InitSaverState(SaverState &state);
