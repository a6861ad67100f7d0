// UploadTiming::Wake on Windows: an auto-reset event (a wait takes the signal).

#include "transfer/UploadTiming.h"

#include <windows.h>

struct UploadTiming::Wake::Native
{
    Native() : event (::CreateEventW (nullptr, FALSE, FALSE, nullptr))
    {
        // Without an event no sleep could end early; that would be a broken system.
        jassert (event != nullptr);
    }

    ~Native()
    {
        if (event != nullptr)
            ::CloseHandle (event);
    }

    const HANDLE event;     // owned
};

UploadTiming::Wake::Wake() : native (std::make_unique<Native>()) {}

UploadTiming::Wake::~Wake() = default;

void UploadTiming::Wake::signal()
{
    ::SetEvent (native->event);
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

        if (::WaitForSingleObject (native->event, static_cast<DWORD> (ms)) == WAIT_OBJECT_0)
            return true;
    }
}
