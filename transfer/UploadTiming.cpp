#include "transfer/UploadTiming.h"

UploadTiming::Clock::time_point UploadTiming::now()
{
    return Clock::now();
}

uint32_t UploadTiming::pauseMilliseconds (unsigned long messageLength, bool fullSpeed) noexcept
{
    return fullSpeed ? 15u : static_cast<uint32_t> (messageLength / 3 + 10);
}

UploadTiming::Clock::duration UploadTiming::pauseAfter (unsigned long messageLength, bool fullSpeed)
{
    return std::chrono::milliseconds (pauseMilliseconds (messageLength, fullSpeed));
}

void UploadTiming::sleepUntil (Clock::time_point deadline, Wake& wake)
{
    wake.waitUntil (deadline);
}

UploadTiming& UploadTiming::standard()
{
    static UploadTiming timing;
    return timing;
}
