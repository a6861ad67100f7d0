// UploadTiming's worker needs nothing of the system beyond what JUCE gives
// (on Windows, for one, timed waits end close to their deadline already).

#include "transfer/UploadTiming.h"

void UploadTiming::prepareWorkerThread()
{
}
