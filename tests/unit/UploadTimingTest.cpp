/*
 * Checks the pause computed from a message's length and speed mode against fixed values.
 */
#include "transfer/UploadTiming.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST (UploadPause, OwedAfterEachMessage)
{
    // Normal pace is length / 3 rounded down, plus 10: 599 gives 199 + 10 = 209, and 2 gives 10.
    // At full speed these lengths all give 15.
    const struct { unsigned long length; bool fullSpeed; uint32_t ms; } table[] = {
        { 9, false, 13 }, { 599, false, 209 }, { 2, false, 10 }, { 30000, false, 10010 },
        { 9, true, 15 },  { 599, true, 15 },   { 30000, true, 15 },
    };

    for (auto& c : table)
        EXPECT_EQ (UploadTiming::pauseMilliseconds (c.length, c.fullSpeed), c.ms)
            << c.length << " bytes" << (c.fullSpeed ? " at full speed" : "");
}
