#pragma once

/**
    Whether the program can show a window: on Linux, whether the X display
    that the window would go to (DISPLAY, or ":0.0" as JUCE takes it) opens.
    Elsewhere a desktop program always has a screen.

    Called by the entry point, before JUCE starts; the platform's.
*/
class ScreenCheck
{
public:
    static bool canShowWindows();

private:
    ScreenCheck() = delete;
};
