#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <memory>

/**
    How the upload engine measures and waits out the pause after each message:
    on the monotonic high-resolution clock, sleeping until the pause's deadline
    rather than polling.

    The engine uses standard() unless it is handed another timing: that is its
    test seam (a test may shorten the pauses or count the sleeps). Every
    operation but Wake::signal is called on the engine's worker thread.
*/
class UploadTiming
{
public:
    using Clock = std::chrono::steady_clock;

    /** Ends a sleep early. One per worker; signalled from any thread. The C++
        library's condition variable, except where a platform has its own
        (UploadTimingWake_<platform>.cpp): on Windows an event, whose timed
        wait overshoots by about 0.1 ms where the C++ library's, on MinGW,
        rounds to whole milliseconds through the system clock and overshoots
        by about 1.4 ms. */
    class Wake
    {
    public:
        Wake();
        ~Wake();

        /** Any thread: ends the current sleep, or the next one at once. */
        void signal();

        /** Blocks until deadline or a signal; true when a signal ended it, which
            the call then takes, so the following wait sleeps again. */
        bool waitUntil (Clock::time_point deadline);

    private:
        struct Native;
        const std::unique_ptr<Native> native;

        JUCE_DECLARE_NON_COPYABLE (Wake)
    };

    /** Called once at the start of the worker thread: on Linux it asks the
        kernel to wake the thread at a deadline rather than up to 50 us after it. */
    static void prepareWorkerThread();

    /** Starts the engine's worker thread; false when the system gives no
        thread (a test's timing may refuse one). Message thread. */
    virtual bool startWorker (juce::Thread& worker);

    UploadTiming() = default;
    virtual ~UploadTiming() = default;

    virtual Clock::time_point now();

    /** The pause the engine makes after a message of this length:
        pauseMilliseconds, unless a test's timing says otherwise. */
    virtual Clock::duration pauseAfter (unsigned long messageLength, bool fullSpeed);

    /** Sleeps until deadline, or less when wake is signalled. */
    virtual void sleepUntil (Clock::time_point deadline, Wake& wake);

    /** How long a receiver that refuses a message may take no data before the
        transfer fails (txStallLimitMs), and after how much of that the status
        says that the updater waits for the pedal (1 s), unless a test's timing
        says otherwise. */
    virtual Clock::duration stallLimit();
    virtual Clock::duration waitNoticeAfter();

    /** The pause owed after a message of this length, in milliseconds:
        length / 3 + 10, or 15 at full speed. The one place of the formula. */
    static uint32_t pauseMilliseconds (unsigned long messageLength, bool fullSpeed) noexcept;

    /** The timing the engine uses when it is handed none. Holds no state. */
    static UploadTiming& standard();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UploadTiming)
};
