// Opens and closes the display the way JUCE will open it, through JUCE's own
// Xlib bindings (loaded at run time, as JUCE loads them).

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/ScreenCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace
{
    bool displayOpens (juce::X11Symbols& x)
    {
        if (! x.loadAllSymbols())
            return false;

        // Xlib's thread support comes before any other of its calls, as JUCE has it.
        x.xInitThreads();

        juce::String name (std::getenv ("DISPLAY"));

        if (name.isEmpty())
            name = ":0.0";

        auto* display = x.xOpenDisplay (name.toRawUTF8());

        if (display == nullptr)
            return false;

        x.xCloseDisplay (display);
        return true;
    }
}

bool ScreenCheck::canShowWindows()
{
    // The bindings are JUCE's singleton, which JUCE's window system deletes
    // when it ends; one made here for the check alone is deleted here, or it
    // would outlive the program (a run without a window has no window system).
    const bool hadBindings = juce::X11Symbols::getInstanceWithoutCreating() != nullptr;
    const bool opens = displayOpens (*juce::X11Symbols::getInstance());

    if (! hadBindings)
        juce::X11Symbols::deleteInstance();

    return opens;
}
