#pragma once

#include <atomic>

/**
    Requests to stop an update without a window, from its terminal: Ctrl-C
    (SIGINT), SIGTERM and SIGHUP (its terminal closed), or on Windows the
    console's Ctrl-C and Ctrl-Break. Once install() has run, each request is
    only counted (the signal handler does nothing else); the update reads the
    count and asks its worker to stop, which lets the message being written go
    whole, and a second request ends the wait for the pedal at once. A hang-up
    counts only as a first request: a closed terminal window sends it twice, a
    moment apart (the shell's and the kernel's), and that is one stop. A closed
    standard error (SIGPIPE) no longer ends the program.

    A run that a request stopped ends, once it has said and recorded so, as
    the request's signal would have ended it (endAsStopped), so that a shell
    loop, make or xargs around it stops too.

    Process-wide. install() and endAsStopped() on the message thread, the rest
    on any.
*/
class StopRequests
{
public:
    /** The platform's. */
    static void install();

    static int count() noexcept         { return requests.load(); }

    /** Counts one request that no signal made (a test's). */
    static void note() noexcept         { requests.fetch_add (1); }

    /** What a handler does: counts one request made by signal (the platform's
        number). One that does not escalate counts only while no request has
        come. Safe in a signal handler. */
    static void noteSignal (int signal, bool escalates) noexcept;

    /** The signal of the first request counted; 0 while none came by signal. */
    static int firstSignal() noexcept   { return first.load(); }

    /** The platform's. Ends the process as the first request's signal ends a
        program that does not take it (on POSIX: the default action, raised
        again; the shell sees 128 + its number, 130 for Ctrl-C), standard
        streams flushed first. Where the platform ends such a run by its exit
        status instead (Windows: STATUS_CONTROL_C_EXIT), or no signal came,
        it returns the status to end with: that, or status. */
    static int endAsStopped (int status);

private:
    StopRequests() = delete;

    static std::atomic<int> requests;
    static std::atomic<int> first;
    static_assert (std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");
};
