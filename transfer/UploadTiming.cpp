#include "transfer/UploadTiming.h"

#if JUCE_WINDOWS
 #include <windows.h>

UploadTiming::Wake::Wake()
    : event (::CreateEventW (nullptr, FALSE, FALSE, nullptr))
{
    // Without an event no sleep could end early; that would be a broken system.
    jassert (event != nullptr);
}

UploadTiming::Wake::~Wake()
{
    if (event != nullptr)
        ::CloseHandle (static_cast<HANDLE> (event));
}

void UploadTiming::Wake::signal()
{
    ::SetEvent (static_cast<HANDLE> (event));
}

bool UploadTiming::Wake::waitUntil (Clock::time_point deadline)
{
    for (;;)
    {
        const auto left = deadline - Clock::now();

        if (left <= Clock::duration::zero())
            return false;

        // Whole milliseconds, rounded up: the wait never ends before the deadline
        // on its own account, and the loop covers an early return.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds> (left).count();

        if (::WaitForSingleObject (static_cast<HANDLE> (event), static_cast<DWORD> (ms)) == WAIT_OBJECT_0)
            return true;
    }
}
#else
UploadTiming::Wake::Wake() = default;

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
#endif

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
