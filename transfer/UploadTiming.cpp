/*
 * Supplies the engine's default clock, pauses, limits and thread start, mostly as virtual calls
 * that another timing can replace. The default pause comes from one static formula, which
 * pauseAfter only converts to a duration.
 */
#include "transfer/UploadTiming.h"

#include "devices/TxResult.h"

UploadTiming::Clock::time_point UploadTiming::now()
{
    return Clock::now();
}

uint32_t UploadTiming::pauseMilliseconds (unsigned long messageLength, bool fullSpeed) noexcept
{
    // The division drops the remainder: 256 bytes give 85 + 10 = 95 ms.
    return fullSpeed ? 15u : static_cast<uint32_t> (messageLength / 3 + 10);
}

UploadTiming::Clock::duration UploadTiming::pauseAfter (unsigned long messageLength, bool fullSpeed)
{
    return std::chrono::milliseconds (pauseMilliseconds (messageLength, fullSpeed));
}

void UploadTiming::sleepUntil (Clock::time_point deadline, Wake& wake)
{
    // The result is dropped, so the caller can't tell a signal from the deadline here.
    wake.waitUntil (deadline);
}

UploadTiming::Clock::duration UploadTiming::stallLimit()
{
    return std::chrono::milliseconds (txStallLimitMs);
}

UploadTiming::Clock::duration UploadTiming::waitNoticeAfter()
{
    return std::chrono::seconds (1);
}

bool UploadTiming::startWorker (juce::Thread& worker)
{
    return worker.startThread();
}

UploadTiming& UploadTiming::standard()
{
    static UploadTiming timing;
    return timing;
}
