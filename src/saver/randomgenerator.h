#pragma once

#include <QPoint>
#include <QSize>

#include <cstdint>

// The animation's pseudo-random generator: a 64-bit state whose low word starts at 1, never
// seeded, so every process walks the same sequence. Two draws share the state: the short draw
// steps the low word alone, the long draw the whole state.
class RandomGenerator final {
public:
    // Low word × 22695477 + 1; bits 16..30 of the new low word (0..32767).
    int shortDraw();
    // Whole state × 0x0000015A00004E35 + 1; bits 32..62 of the new state.
    int longDraw();

    std::uint64_t state() const { return m_state; }

    // The one generator of the process.
    static RandomGenerator &process();

private:
    std::uint64_t m_state = 1;
};

// One coordinate of the wandering picture: a step of draw / 1000 − 10 pixels (−10..+22), then
// wrap-around: off the near edge by its whole extent it comes back from the far side, past the
// far edge it comes back from the near side.
int wanderCoordinate(int position, int draw, int extent, int panelExtent);

// The move of one animation tick: a long draw, thrown away, unless the second is 0; then one short
// draw across and one down.
QPoint wander(QPoint position, QSize picture, QSize panel, int second, RandomGenerator &random);
