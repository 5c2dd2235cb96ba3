/*
 * Works out what the saver's moving texts and logo show at each tick, without touching a widget.
 * Position, colour, phase and logo frame live in the caller's SaverState, so each call continues
 * where the last one stopped; the text and size helpers depend on their arguments alone.
 */
#include "saver/marquee.h"

#include "platform/base/errors.h"
#include "platform/base/numbers.h"

#include <QDateTime>

#include <array>

MarqueePlacement advanceMarquee(SaverState &state, QSize label, int nextPhase)
{
    MarqueePlacement placement;
    if (state.ColorIndex > 5 || state.ColorIndex < 1)
        state.ColorIndex = 1;
    placement.color = state.TextColors[static_cast<size_t>(state.ColorIndex)];
    // The test is strict and sees the position left by the last tick: a 100-pixel label at -100
    // still moves to -105, and the next tick restarts it at PanelWidth - 5.
    if (state.MarqueeX < -label.width()) {
        state.MarqueeX = state.PanelWidth;
        state.Phase = nextPhase;
        state.ColorIndex = state.ColorIndex == 5 ? 1 : state.ColorIndex + 1;
    }
    state.MarqueeX -= 5;
    state.MarqueeY = state.PanelHeight / 2 - label.height() / 2;
    placement.x = state.MarqueeX;
    placement.y = state.MarqueeY;
    return placement;
}

int advanceLogoFrame(SaverState &state)
{
    // Entry 0 is only padding, as frames count from 1. The increment below may leave 13, which the
    // next call turns back into 1.
    static constexpr std::array<int, 13> pictures{0, 1, 2, 3, 4, 3, 2, 1, 5, 6, 7, 6, 5};
    if (state.LogoFrame < 1 || state.LogoFrame > 12)
        state.LogoFrame = 1;
    const int picture = pictures[static_cast<size_t>(state.LogoFrame)];
    ++state.LogoFrame;
    return picture;
}

QPoint centredOnPanel(const SaverState &state, QSize item)
{
    return QPoint(state.PanelWidth / 2 - item.width() / 2, state.PanelHeight / 2 - item.height() / 2);
}

QString marqueeClockText(const QDateTime &at)
{
    return QString::asprintf("%2d 時 %02d 分", at.time().hour(), at.time().minute());
}

QString marqueeDateText(const QDateTime &at)
{
    return QString::asprintf("%d 年 %d 月 %d 日", at.date().year(), at.date().month(), at.date().day());
}

QString logoTimeText(const QDateTime &at)
{
    return QString::asprintf("%2d 時 %02d 分 %02d 秒", at.time().hour(), at.time().minute(), at.time().second());
}

std::optional<int> marqueeFontSize(const QString &field)
{
    int size = 0;
    try {
        size = numbers::strictNumber(field);
    } catch (const AppError &) {
        return std::nullopt;
    }
    if (size < 1)
        return std::nullopt;
    return size > kLargestFontSize ? kLargestFontSize : size;
}
