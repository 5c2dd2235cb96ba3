/*
 * Supplies the pseudo-random steps of the saver's moving picture. wander turns two short draws
 * into a new position, and as each draw advances the shared state, the number and order of draws
 * decide the whole path.
 */
#include "saver/randomgenerator.h"

int RandomGenerator::shortDraw()
{
    auto low = static_cast<std::uint32_t>(m_state);
    low = low * 22695477u + 1u;
    // The high word is kept for the next long draw. From state 1 the low word becomes 22695478 and
    // the draw is 346.
    m_state = (m_state & 0xFFFFFFFF00000000ull) | low;
    return static_cast<int>((low >> 16) & 0x7FFFu);
}

int RandomGenerator::longDraw()
{
    m_state = m_state * 0x0000015A00004E35ull + 1u;
    return static_cast<int>((m_state >> 32) & 0x7FFFFFFFu);
}

RandomGenerator &RandomGenerator::process()
{
    static RandomGenerator generator;
    return generator;
}

int wanderCoordinate(int position, int draw, int extent, int panelExtent)
{
    // In 64 bits: a position left far outside by a huge picture or panel must not overflow.
    long long p = static_cast<long long>(position) + draw / 1000 - 10;
    if (p < -static_cast<long long>(extent))
        p += panelExtent;
    // With extent 40 and panel 800, 805 becomes -35 here, and -45 became 755 above.
    if (p > panelExtent)
        p = p - panelExtent - extent;
    if (p < INT32_MIN)
        return INT32_MIN;
    if (p > INT32_MAX)
        return INT32_MAX;
    return static_cast<int>(p);
}

QPoint wander(QPoint position, QSize picture, QSize panel, int second, RandomGenerator &random)
{
    if (second != 0)
        random.longDraw();
    // Named variables fix the order, across before down; as function arguments the draws could run
    // in either order.
    const int r1 = random.shortDraw();
    const int r2 = random.shortDraw();
    return QPoint(wanderCoordinate(position.x(), r1, picture.width(), panel.width()),
                  wanderCoordinate(position.y(), r2, picture.height(), panel.height()));
}
