// Opens the display the way JUCE will open it, through the Xlib that JUCE
// loads at run time (libX11.so.6), without JUCE's own bindings: those are a
// singleton that JUCE's window system deletes, and a run without a window
// has none.

#include "app/ScreenCheck.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <utility>

namespace
{
    using InitThreads  = int (*)();
    using OpenDisplay  = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);

    // The library stays loaded for the program's life: JUCE loads the same
    // one, and unloading Xlib between the two would throw its state away.
    void* openDisplay = nullptr;        // the connection kept, or nullptr
    CloseDisplay closeDisplay = nullptr;

    // A refusal that a moment later may not repeat: an X server refuses a new
    // connection for a moment after another one closed (EAGAIN, or a reset).
    bool isMomentary (int error)
    {
        return error == EAGAIN || error == ECONNRESET || error == EINTR;
    }
}

bool ScreenCheck::canShowWindows()
{
    if (openDisplay != nullptr)
        return true;

    auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (xlib == nullptr)
        return false;

    auto initThreads = reinterpret_cast<InitThreads> (dlsym (xlib, "XInitThreads"));
    auto open = reinterpret_cast<OpenDisplay> (dlsym (xlib, "XOpenDisplay"));
    closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (xlib, "XCloseDisplay"));

    if (initThreads == nullptr || open == nullptr || closeDisplay == nullptr)
        return false;

    // Xlib's thread support comes before any other of its calls, as JUCE has it.
    initThreads();

    juce::String name (std::getenv ("DISPLAY"));

    if (name.isEmpty())
        name = ":0.0";

    // At most 20 tries, 10 ms apart; a display that is not there (no server,
    // no socket) answers the first at once.
    for (int tries = 20; --tries >= 0;)
    {
        errno = 0;
        openDisplay = open (name.toRawUTF8());

        if (openDisplay != nullptr || ! isMomentary (errno))
            break;

        juce::Thread::sleep (10);
    }

    return openDisplay != nullptr;
}

void ScreenCheck::releaseDisplay()
{
    if (openDisplay != nullptr)
        closeDisplay (std::exchange (openDisplay, nullptr));
}
