#pragma once

/**
    Whether the program can show a window: on Linux, whether the X display
    that the window would go to (DISPLAY, or ":0.0" as JUCE takes it) opens.
    Elsewhere a desktop program always has a screen.

    An X server may refuse a connection for a moment when another one has just
    closed, so the check tries again on such a refusal, and the connection it
    opened stays open until releaseDisplay(): the window system's own
    connection then does not follow a close of the program's own.

    Called by the entry point and the application, on the entry point's
    thread; the platform's.
*/
class ScreenCheck
{
public:
    static bool canShowWindows();

    /** Closes the connection that canShowWindows() kept, if any: call once the
        window is on the screen. A run that ends first leaves it to the exit. */
    static void releaseDisplay();

private:
    ScreenCheck() = delete;
};
