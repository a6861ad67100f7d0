/*
 * Counts stop requests and remembers which signal came first, using only atomics.
 */
#include "app/StopRequests.h"

std::atomic<int> StopRequests::requests { 0 };
std::atomic<int> StopRequests::first { 0 };

void StopRequests::noteSignal (int signal, bool escalates) noexcept
{
    if (escalates)
    {
        requests.fetch_add (1);
    }
    else
    {
        int none = 0;

        // Fails once anything is counted, leaving both atomics unchanged.
        if (! requests.compare_exchange_strong (none, 1))
            return;
    }

    int unset = 0;
    first.compare_exchange_strong (unset, signal);
}
