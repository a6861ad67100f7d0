#pragma once

#include <juce_events/juce_events.h>

/**
    Keeps the X server's events and the program's requests moving on Linux.

    JUCE 7's Linux message loop reads the display's events only when poll()
    finds its socket readable. Every Xlib call of the message thread that waits
    for a reply (a paint's completion check, a window's destruction, a pointer
    query) first reads whatever the server has sent meanwhile into Xlib's own
    queue, and leaves the socket empty. A click read that way waits in the
    queue until the server sends something else, which for a program nobody
    moves the mouse over may be never. Requests made outside the loop's own
    callback (a window hidden by a timer) can likewise wait in Xlib's output
    buffer.

    Every intervalMs, this runs JUCE's own callback for the display's socket,
    as a plugin host does: it flushes what the program has asked of the
    server, then dispatches every event, whether still on the socket or
    already in Xlib's queue. Where there is no X display (a start without
    one) it does nothing, and on systems whose windows are not X11's
    (XEventQueueGuard_generic.cpp) it is never started.

    Created, used and deleted on the message thread, after JUCE's GUI is up.
*/
class XEventQueueGuard : private juce::Timer
{
public:
    XEventQueueGuard();
    ~XEventQueueGuard() override;

    /** The most a stranded event waits, give or take the timer's lateness. */
    static constexpr int intervalMs = 20;

    /** How many of its calls found events waiting in Xlib's queue. */
    int getStrandedCount() const noexcept { return strandedCount; }

private:
    void timerCallback() override;

    int strandedCount = 0;              // message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XEventQueueGuard)
};
