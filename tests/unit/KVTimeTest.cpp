/*
 * Checks differences between readings of a 32-bit millisecond counter, which must stay right when
 * it wraps to 0, and the shortest time that a wait takes.
 */
#include "transfer/KVTime.h"

#include <gtest/gtest.h>

TEST (KVTime, DifferenceIsModulo2To32)
{
    struct Case { uint32_t a, b, expected; };

    // 0xFFFFFF38 is 200 ms before the wrap, and 200 more follow it, hence 400.
    const Case cases[] = {
        { 10, 5, 5 },
        { 5, 10, 0xFFFFFFFBu },             // 2^32 - 5
        { 0, 0xFFFFFFFFu, 1 },              // one millisecond across the wrap
        { 200, 0xFFFFFF38u, 400 },          // 400 ms that span the wrap
        { 1234, 1234, 0 },
    };

    for (auto& c : cases)
        EXPECT_EQ (KVTime::KVTimeDifference (c.a, c.b), c.expected) << c.a << " - " << c.b;
}

TEST (KVTime, ElapsedFollowsTheCounter)
{
    const auto start = KVTime::KVTimeGet();
    EXPECT_LT (KVTime::KVTimeElapsed (start), 1000u);
    // start - 300 plays a reading taken 300 ms earlier, and unsigned arithmetic keeps that valid
    // even just after a wrap.
    EXPECT_GE (KVTime::KVTimeElapsed (start - 300u), 300u);
}

TEST (KVTime, TaskWaitSleepsAtLeastOnce)
{
    for (uint32_t ms : { 0u, 25u })
    {
        const auto before = juce::Time::getMillisecondCounterHiRes();
        KVTime::KVTaskWait (ms);
        const auto took = juce::Time::getMillisecondCounterHiRes() - before;

        // Even a wait of 0 must take about 10 ms. The 1 ms taken off allows for timer granularity.
        EXPECT_GE (took, juce::jmax (10.0, (double) ms) - 1.0) << "KVTaskWait(" << ms << ")";
    }
}
