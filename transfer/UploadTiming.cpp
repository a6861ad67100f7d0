#include "transfer/UploadTiming.h"

void UploadTiming::Wake::signal()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        signalled = true;
    }

    condition.notify_all();
}

bool UploadTiming::Wake::waitUntil (Clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock (mutex);

    if (! condition.wait_until (lock, deadline, [this] { return signalled; }))
        return false;

    signalled = false;
    return true;
}

//==============================================================================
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
