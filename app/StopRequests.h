#pragma once

#include <atomic>

/**
    Requests to stop an update without a window, from its terminal: Ctrl-C
    (SIGINT), SIGTERM and SIGHUP (its terminal closed), or on Windows the console's Ctrl-C and Ctrl-Break. Once install() has run, each request is only counted (the signal
    handler does nothing else); the update reads the count and asks its
    worker to stop, which lets the message being written go whole. A closed
    standard error (SIGPIPE) no longer ends the program.

    Process-wide. install() on the message thread, count() on any.
*/
class StopRequests
{
public:
    /** The platform's. */
    static void install();

    static int count() noexcept         { return requests.load(); }

    /** What a handler does: counts one request. Safe in a signal handler. */
    static void note() noexcept         { requests.fetch_add (1); }

private:
    StopRequests() = delete;

    static std::atomic<int> requests;
    static_assert (std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");
};
