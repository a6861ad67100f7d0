// Signals: SIGINT, SIGTERM and SIGHUP (a closed terminal or SSH session) are
// counted, SIGHUP never as more than the first request; SIGPIPE ignored.

#include "app/StopRequests.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace
{
    void countStopRequest (int signal)
    {
        StopRequests::noteSignal (signal, signal != SIGHUP);
    }
}

int StopRequests::endAsStopped (int status)
{
    const int signal = firstSignal();

    if (signal == 0)
        return status;

    std::fflush (nullptr);

    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset (&byDefault.sa_mask);
    sigaction (signal, &byDefault, nullptr);

    sigset_t only;
    sigemptyset (&only);
    sigaddset (&only, signal);
    sigprocmask (SIG_UNBLOCK, &only, nullptr);

    std::raise (signal);

    // Not reached but where the signal is ignored by a parent's choice
    // (SIG_IGN cannot be undone here for SIGHUP, say): the shell's number.
    _exit (128 + signal);
}

void StopRequests::install()
{
    struct sigaction action {};
    action.sa_handler = countStopRequest;
    sigemptyset (&action.sa_mask);
    // A wait that the signal interrupts goes on by itself.
    action.sa_flags = SA_RESTART;

    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
    sigaction (SIGHUP, &action, nullptr);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset (&ignore.sa_mask);
    sigaction (SIGPIPE, &ignore, nullptr);
}
