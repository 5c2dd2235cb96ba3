#pragma once

#include "saver/saverstate.h"

struct DocumentSettings;

// The counting and phase rules of the saver's tick and of user activity, kept apart from the
// widgets so they can be exercised tick by tick. The tick itself interleaves them with the
// panel: startTick, then hide the panel's parts and take its size, then countTick, then the
// display steps whose *Due() test holds, each tested just before it runs.
class SaverRules final {
public:
    SaverRules(SaverState &state, const DocumentSettings &settings) : m_state(state), m_settings(settings) {}

    // Idle minutes N read from SaverTime by the leading-number rule.
    int idleMinutes() const;
    // N × TicksPerMinute, the last tick on which the panel stays hidden.
    long long threshold() const;
    bool anyModeOn() const;

    // Puts a stray Phase back to 1; false when the tick goes no further (no mode chosen, or no
    // idle time set), in which case nothing is counted.
    bool startTick();
    // Skips the switched-off text elements, counts the tick and tells whether the panel shows.
    bool countTick();

    bool clockDue() const;
    bool dateDue() const;
    bool mottoDue() const;
    bool logoDue() const;
    bool animationDue() const;
    bool slideDue() const;

    // The activity rule of a key press or a mouse movement over the panel. Returns true when the
    // saver ends (the panel is to be hidden); on the tick that has just shown the panel it keeps
    // going, since the appearing panel itself may produce such an event.
    bool noteUserActivity();

private:
    SaverState &m_state;
    const DocumentSettings &m_settings;
};
