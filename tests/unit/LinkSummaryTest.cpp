/*
 * Fills in a Link by hand and compares the whole sentence that LinkSummary::describe makes of it.
 */
#include "ui/LinkSummary.h"

#include <gtest/gtest.h>

// The line after an update's outcome: what the pedal took, in what time
// against the pace's own floor, and its pauses.
TEST (LinkSummary, OneLineOfWhatTheLinkWasLike)
{
    struct Case { double elapsed; uint64_t floorMs; int pauses; double longest; uint64_t at; uint64_t sent; uint64_t total; const char* line; };

    // The ratio is the elapsed time over the floor: 8.1 s / 7.425 s gives 1.09. A floor of 0
    // leaves the ratio out, as there is nothing to divide by. "40 of 495" appears only when fewer
    // were sent than the total. The pause count alone decides the ending, so a longest idle of 0.2
    // s with no pauses still reads "never paused". One message and one pause have wordings of
    // their own.
    const Case cases[] = {
        { 8.1,  7425,   1, 5.0,  200, 495, 495, "495 messages in 8.1 s (1.09 times the pause time); the pedal paused once, 5.0 s at message 200" },
        { 7.45, 7425,   0, 0.2,  31,  495, 495, "495 messages in 7.5 s (1.00 times the pause time); the pedal never paused" },
        { 14.0, 7425,   3, 3.04, 31,  495, 495, "495 messages in 14.0 s (1.89 times the pause time); the pedal paused 3 times, the longest 3.0 s at message 31" },
        { 3.2,  600,    0, 0.0,  0,   40,  495, "40 of 495 messages in 3.2 s (5.33 times the pause time); the pedal never paused" },
        { 10.0, 0,      1, 10.0, 1,   0,   495, "0 of 495 messages in 10.0 s; the pedal paused once, 10.0 s at message 1" },
        { 0.02, 15,     0, 0.0,  0,   1,   1,   "1 message in 0.0 s (1.33 times the pause time); the pedal never paused" },
    };

    for (const auto& c : cases)
    {
        BasicSysexProtocolClass::Link link;
        link.elapsedSeconds = c.elapsed;
        link.pauseFloorMs = c.floorMs;
        link.pedalPauses = c.pauses;
        link.longestIdleSeconds = c.longest;
        link.longestIdleAtMessage = c.at;

        EXPECT_EQ (LinkSummary::describe (link, c.sent, c.total), c.line);
    }
}
