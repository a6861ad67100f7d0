#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    Millisecond time operations on the system's unsigned 32-bit millisecond
    counter. Differences are taken modulo 2^32, so an elapsed time is right
    across the counter's wrap (about every 49.7 days of uptime).
    The time value held by the juce::Time base is never used.
*/
class KVTime : public juce::Time
{
public:
    KVTime() = default;

    static uint32_t KVTimeGet() noexcept;

    /** a - b modulo 2^32: the milliseconds from counter value b to counter value a. */
    static uint32_t KVTimeDifference (uint32_t a, uint32_t b) noexcept;

    /** Milliseconds since start. */
    static uint32_t KVTimeElapsed (uint32_t start) noexcept;

    /** Sleeps in 10 ms steps until at least ms have passed; sleeps at least once. */
    static void KVTaskWait (uint32_t ms);
};
