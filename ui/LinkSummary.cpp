/*
 * Turns an update's counts and link measurements into one sentence, piece by piece. The total
 * appears only when it differs from the messages sent, and the ratio only when some pause time was
 * owed.
 */
#include "ui/LinkSummary.h"

namespace
{
    juce::String seconds (double value)
    {
        return juce::String (value, 1) + " s";
    }
}

double LinkSummary::paceRatio (const BasicSysexProtocolClass::Link& link)
{
    // The test avoids a division by zero. With 5.5 s elapsed and a floor of 5000 ms, the ratio is
    // 5500 / 5000 = 1.1.
    return link.pauseFloorMs > 0 ? link.elapsedSeconds * 1000.0 / (double) link.pauseFloorMs : 0.0;
}

juce::String LinkSummary::describe (const BasicSysexProtocolClass::Link& link, uint64_t sent, uint64_t total)
{
    juce::String text;
    text << (juce::int64) sent;

    if (sent != total)
        text << " of " << (juce::int64) total;

    // The plural follows total, not sent, so one of three reads "1 of 3 messages".
    text << (total == 1 ? " message" : " messages") << " in " << seconds (link.elapsedSeconds);

    if (link.pauseFloorMs > 0)
        text << " (" << juce::String (paceRatio (link), 2) << " times the pause time)";

    text << "; ";

    const auto longest = seconds (link.longestIdleSeconds) + " at message " + juce::String ((juce::int64) link.longestIdleAtMessage);

    if (link.pedalPauses == 0)
        text << "the pedal never paused";
    else if (link.pedalPauses == 1)
        text << "the pedal paused once, " << longest;
    else
        text << "the pedal paused " << link.pedalPauses << " times, the longest " << longest;

    return text;
}
