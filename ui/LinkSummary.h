#pragma once

#include "transfer/BasicSysexProtocolClass.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    What the link to the pedal was like, in one line after an update's
    outcome: the messages taken, the time, how that time compares with the
    pauses the pace owes (the least it could take), and the pedal's pauses,
    e.g. "495 messages in 8.1 s (1.09 times the pause time); the pedal paused
    once, 5.0 s at message 200". A cable, hub or pedal much slower than the
    others stands out.

    A pause is a time the pedal took no data for a second or more: when the
    status says that the updater waits for the pedal.

    Pure.
*/
class LinkSummary
{
public:
    static juce::String describe (const BasicSysexProtocolClass::Link& link, uint64_t sent, uint64_t total);

    /** elapsed over the pause floor: 1.00 is as fast as the pace allows; 0 when
        nothing was owed (nothing sent). */
    static double paceRatio (const BasicSysexProtocolClass::Link& link);

private:
    LinkSummary() = delete;
};
