#include "app/WindowlessRun.h"

void WindowlessRun::prepare()
{
    // First, as JUCE may write to standard error as it starts (a debug build
    // prints its version), and a closed one must not end the run.
    StopRequests::install();
}
