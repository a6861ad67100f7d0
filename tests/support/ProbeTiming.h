#pragma once

#include "transfer/UploadTiming.h"

#include <atomic>
#include <functional>

/**
    The upload engine's timing for tests: the engine's own pauses or a fixed
    one, the worker's sleeps counted, and an optional call before each sleep
    (on the worker thread).
*/
class ProbeTiming : public UploadTiming
{
public:
    /** pauseMs < 0: the engine's own pauses; otherwise this pause after every message. */
    explicit ProbeTiming (int pauseMs = -1) : fixedPauseMs (pauseMs) {}

    Clock::duration pauseAfter (unsigned long length, bool fullSpeed) override
    {
        return fixedPauseMs < 0 ? UploadTiming::pauseAfter (length, fullSpeed)
                                : std::chrono::milliseconds (fixedPauseMs);
    }

    void sleepUntil (Clock::time_point deadline, Wake& wake) override
    {
        ++sleeps;

        if (beforeSleep)
            beforeSleep();

        UploadTiming::sleepUntil (deadline, wake);
    }

    std::atomic<int> sleeps { 0 };
    std::function<void()> beforeSleep;  // set before the transfer starts

private:
    const int fixedPauseMs;
};
