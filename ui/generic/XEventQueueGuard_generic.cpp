// Where JUCE's windows are not X11's, no event waits outside its loop.

#include "ui/XEventQueueGuard.h"

XEventQueueGuard::XEventQueueGuard() = default;

XEventQueueGuard::~XEventQueueGuard() = default;

void XEventQueueGuard::timerCallback()
{
}
