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

    Clock::duration stallLimit() override
    {
        return stallLimitMs < 0 ? UploadTiming::stallLimit() : std::chrono::milliseconds (stallLimitMs);
    }

    Clock::duration waitNoticeAfter() override
    {
        return waitNoticeMs < 0 ? UploadTiming::waitNoticeAfter() : std::chrono::milliseconds (waitNoticeMs);
    }

    bool startWorker (juce::Thread& worker) override
    {
        return ! refuseWorker && UploadTiming::startWorker (worker);
    }

    std::atomic<int> sleeps { 0 };
    std::function<void()> beforeSleep;  // set before the transfer starts
    bool refuseWorker = false;          // as a system that gives no thread would
    int stallLimitMs = -1;              // < 0: the engine's own bounds; set before the transfer starts
    int waitNoticeMs = -1;

private:
    const int fixedPauseMs;
};
