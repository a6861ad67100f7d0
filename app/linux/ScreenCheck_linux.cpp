// Opens and closes the display the way JUCE will open it, through JUCE's own
// Xlib bindings (loaded at run time, as JUCE loads them).

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/ScreenCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

bool ScreenCheck::canShowWindows()
{
    auto* x = juce::X11Symbols::getInstance();

    if (! x->loadAllSymbols())
        return false;

    // Xlib's thread support comes before any other of its calls, as JUCE has it.
    x->xInitThreads();

    juce::String name (std::getenv ("DISPLAY"));

    if (name.isEmpty())
        name = ":0.0";

    auto* display = x->xOpenDisplay (name.toRawUTF8());

    if (display == nullptr)
        return false;

    x->xCloseDisplay (display);
    return true;
}
