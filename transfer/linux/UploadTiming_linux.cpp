// Linux's part of UploadTiming: its worker wakes close to a deadline.

#include "transfer/UploadTiming.h"

#include <sys/prctl.h>

void UploadTiming::prepareWorkerThread()
{
    // Wake at a deadline rather than up to the default 50 microseconds after it.
    prctl (PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}
