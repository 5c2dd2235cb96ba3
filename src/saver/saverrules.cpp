/*
 * Decides when the saver appears and which display is due, without drawing anything. At each tick
 * startTick needs to run first, to bring the phase into 1 to 3, and then countTick, which skips
 * phases that are switched off and counts idle time. The due methods answer from that phase and
 * the settings, and noteUserActivity starts the count again.
 */
#include "saver/saverrules.h"

#include "platform/base/numbers.h"
#include "settings/documentsettings.h"

#include <limits>

int SaverRules::idleMinutes() const
{
    return numbers::leadingNumber(m_settings.SaverTime);
}

long long SaverRules::threshold() const
{
    // Widened before multiplying, so a large number of minutes cannot overflow int.
    return static_cast<long long>(idleMinutes()) * m_state.TicksPerMinute;
}

bool SaverRules::anyModeOn() const
{
    return m_settings.SaverOnOff || m_settings.Sraid || m_settings.Motion;
}

bool SaverRules::startTick()
{
    if (m_state.Phase < 1 || m_state.Phase > 3)
        m_state.Phase = 1;
    // A negative time (only a hand-edited settings file holds one) would bring the panel back
    // every second however often the user dismissed it; it counts as no time set.
    return anyModeOn() && idleMinutes() > 0;
}

bool SaverRules::countTick()
{
    // The three tests run in order, so one call can skip several phases: with only the motto on, 1
    // becomes 2 and then 3. With all three texts off, the phase ends at 1.
    if (m_state.Phase == 1 && !m_settings.SaverTimeMode)
        m_state.Phase = 2;
    if (m_state.Phase == 2 && !m_settings.SaverDateMode)
        m_state.Phase = 3;
    if (m_state.Phase == 3 && !m_settings.SaverWordMode)
        m_state.Phase = 1;
    if (m_state.IdleCount < std::numeric_limits<int>::max())
        ++m_state.IdleCount;
    // Strictly greater: with a threshold of 300, a count of 301 is the first to return true.
    return threshold() < m_state.IdleCount;
}

bool SaverRules::clockDue() const
{
    return m_settings.SaverOnOff && m_settings.SaverTimeMode && m_state.Phase == 1;
}

bool SaverRules::dateDue() const
{
    return m_settings.SaverOnOff && m_settings.SaverDateMode && m_state.Phase == 2;
}

bool SaverRules::mottoDue() const
{
    return m_settings.SaverOnOff && m_settings.SaverWordMode && m_state.Phase == 3;
}

bool SaverRules::logoDue() const
{
    // SaverOnOff needs no test after startTick has returned true: with Sraid and Motion off, it
    // must be the mode that is on.
    return !m_settings.Sraid && !m_settings.Motion && !m_settings.SaverTimeMode && !m_settings.SaverDateMode
           && !m_settings.SaverWordMode;
}

bool SaverRules::animationDue() const
{
    return m_settings.Motion;
}

bool SaverRules::slideDue() const
{
    return m_settings.Sraid;
}

bool SaverRules::noteUserActivity()
{
    // This is the count at which countTick first returns true; activity noted at that point is
    // ignored and the count stays.
    if (m_state.IdleCount == threshold() + 1)
        return false;
    m_state.IdleCount = 0;
    m_state.SlideTick = 0;
    return true;
}
