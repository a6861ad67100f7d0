// Signals: SIGINT, SIGTERM and SIGHUP (a closed terminal or SSH session) are
// counted, SIGPIPE ignored.

#include "app/StopRequests.h"

#include <csignal>

namespace
{
    void countStopRequest (int)
    {
        StopRequests::note();
    }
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
