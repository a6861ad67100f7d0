#pragma once

#include <juce_core/juce_core.h>

/**
    Whether the program can show a window: on Linux, whether the X display
    that DISPLAY names opens (DisplayRetry decides which refusals are tried
    again, and for how long). A DISPLAY that is not set or empty is no
    display. Elsewhere a desktop program always has a screen.

    The connection that the check opened stays open until releaseDisplay():
    an X server resets when its last client closes, and drops the connections
    that it was still setting up, so the window system's own connection must
    not follow a close of the program's own.

    Called by the entry point and the application, on the entry point's
    thread, before any other thread of the program runs; the platform's.
*/
class ScreenCheck
{
public:
    /** Tries the display once per run; later calls answer from that. Where
        tries were refused, it says so on standard error, a line each (with
        what the X library printed during them), whether or not the display
        opened in the end. */
    static bool canShowWindows();

    /** DISPLAY's value where it names a display; empty where it does not, or
        on a system without X. */
    static juce::String namedDisplay();

    /** Why canShowWindows() found no display, as a clause for a sentence:
        "DISPLAY is not set", or the display's name, how long it was tried
        and what the last try met. Empty when it found one or was not asked. */
    static juce::String whyNoDisplay();

    /** Closes the connection that canShowWindows() kept, if any: call once the
        window is on the screen. A run that ends first leaves it to the exit. */
    static void releaseDisplay();

private:
    ScreenCheck() = delete;
};
