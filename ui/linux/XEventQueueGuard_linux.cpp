// JUCE's X11 declarations (its display, its Xlib bindings and lock) are
// included only where asked for, before the module's header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/XEventQueueGuard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

XEventQueueGuard::XEventQueueGuard()
{
    startTimer (intervalMs);
}

XEventQueueGuard::~XEventQueueGuard()
{
    stopTimer();
}

void XEventQueueGuard::timerCallback()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return;

    int socket = -1;

    {
        auto* x = juce::X11Symbols::getInstance();
        juce::XWindowSystemUtilities::ScopedXLock xLock;

        if (x->xEventsQueued (display, QueuedAlready) > 0)
            ++strandedCount;

        socket = x->xConnectionNumber (display);
    }

    // Outside the lock: the callback takes it itself, and may run a modal loop.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (socket);
}
