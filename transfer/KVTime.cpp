/*
 * Measures elapsed time as wrapping differences between counter readings, and builds a polling
 * wait on them.
 */
#include "transfer/KVTime.h"

uint32_t KVTime::KVTimeGet() noexcept
{
    return juce::Time::getMillisecondCounter();
}

uint32_t KVTime::KVTimeDifference (uint32_t a, uint32_t b) noexcept
{
    // Unsigned subtraction is modulo 2^32, which is the counter's own wrap.
    return a - b;
}

uint32_t KVTime::KVTimeElapsed (uint32_t start) noexcept
{
    return KVTimeDifference (KVTimeGet(), start);
}

void KVTime::KVTaskWait (uint32_t ms)
{
    const auto start = KVTimeGet();

    // Elapsed time is read again after each sleep, so overlong sleeps don't add up.
    do
    {
        juce::Thread::sleep (10);
    }
    while (KVTimeElapsed (start) < ms);
}
