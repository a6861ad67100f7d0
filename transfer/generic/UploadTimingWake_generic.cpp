// UploadTiming::Wake on the C++ library's condition variable.

#include "transfer/UploadTiming.h"

#include <condition_variable>
#include <mutex>

struct UploadTiming::Wake::Native
{
    std::mutex mutex;
    std::condition_variable condition;
    // Remembers a signal sent while nobody waits, which the condition variable alone would lose.
    bool signalled = false;     // guarded by mutex
};

UploadTiming::Wake::Wake() : native (std::make_unique<Native>()) {}

UploadTiming::Wake::~Wake() = default;

void UploadTiming::Wake::signal()
{
    {
        const std::lock_guard<std::mutex> lock (native->mutex);
        native->signalled = true;
    }

    native->condition.notify_all();
}

bool UploadTiming::Wake::waitUntil (Clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock (native->mutex);

    // The predicate is tested before sleeping and after each wake-up, so an earlier signal returns
    // at once and a spurious wake-up sleeps on.
    if (! native->condition.wait_until (lock, deadline, [this] { return native->signalled; }))
        return false;

    // Cleared under the lock, so one signal ends one wait.
    native->signalled = false;
    return true;
}
