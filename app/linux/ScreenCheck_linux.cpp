// Opens the display the way JUCE will open it, through the Xlib that JUCE
// loads at run time (libX11.so.6), without JUCE's own bindings: those are a
// singleton that JUCE's window system deletes, and a run without a window
// has none. DisplayRetry decides which refusals are tried again; this file
// makes the tries and records what each one met.

#include "app/ScreenCheck.h"

#include "app/DisplayRetry.h"
#include "ui/ConsoleStreams.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <utility>

namespace
{
    using InitThreads  = int (*)();
    using OpenDisplay  = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);

    // All of it the entry point's thread's. The library stays loaded for the
    // program's life: JUCE loads the same one, and unloading Xlib between the
    // two would throw its state away.
    OpenDisplay openDisplayCall = nullptr;
    CloseDisplay closeDisplay = nullptr;
    void* openDisplay = nullptr;                    // the connection kept, or nullptr
    std::optional<DisplayRetry::Outcome> checked;   // the one check's outcome

    // Loads Xlib and readies it; empty, or why it could not.
    juce::String loadXlib()
    {
        auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

        if (xlib == nullptr)
            return "the X library could not be loaded (" + juce::String (dlerror()) + ")";

        auto initThreads = reinterpret_cast<InitThreads> (dlsym (xlib, "XInitThreads"));
        openDisplayCall = reinterpret_cast<OpenDisplay> (dlsym (xlib, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (xlib, "XCloseDisplay"));

        if (initThreads == nullptr || openDisplayCall == nullptr || closeDisplay == nullptr)
            return "the X library lacks XInitThreads, XOpenDisplay or XCloseDisplay";

        // Xlib's thread support comes before any other of its calls, as JUCE has it.
        initThreads();
        return {};
    }

    // Runs call with standard error (descriptor 2) led into a pipe, and gives
    // what was written there meanwhile: libxcb writes a server's refusal
    // straight to descriptor 2, Xlib its complaints about a setup. The pipe
    // never blocks its writer: text beyond its buffer (64 KiB; a refusal is
    // under 256 bytes) is lost, not waited on. Anything that another thread
    // wrote meanwhile would land here too, hence the check runs before the
    // program has other threads.
    template <typename Call>
    juce::String standardErrorDuring (Call&& call)
    {
        int ends[2];
        const int kept = fcntl (STDERR_FILENO, F_DUPFD_CLOEXEC, 3);

        if (kept < 0 || pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        {
            if (kept >= 0)
                close (kept);

            call();
            return {};
        }

        dup2 (ends[1], STDERR_FILENO);
        close (ends[1]);
        call();
        dup2 (kept, STDERR_FILENO);
        close (kept);

        juce::MemoryOutputStream said;
        char buffer[512];

        for (ssize_t got; (got = read (ends[0], buffer, sizeof (buffer))) > 0;)
            said.write (buffer, (size_t) got);

        close (ends[0]);
        return said.toString();
    }

    DisplayRetry::Try tryToOpen (const juce::String& display)
    {
        DisplayRetry::Try result;

        result.said = standardErrorDuring ([&]
        {
            // Xlib's connection library leaves errno as its last failed call
            // left it, which need not be the refusal's (DisplayRetry.h).
            errno = 0;
            openDisplay = openDisplayCall (display.toRawUTF8());
            result.error = errno;
        });

        result.opened = openDisplay != nullptr;

        // What was said on the way to an open display goes where it was meant to.
        if (result.opened && result.said.isNotEmpty())
            ConsoleStreams::printError (result.said);

        return result;
    }

    DisplayRetry::Outcome check()
    {
        // A server that closes a connection while the setup is being written
        // raises SIGPIPE in the writer (libxcb writes with writev): the try
        // is to be refused, not the program ended. The disposition the
        // program had is put back after the tries.
        struct sigaction ignore {}, before {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset (&ignore.sa_mask);
        sigaction (SIGPIPE, &ignore, &before);

        DisplayRetry::Hooks hooks;
        hooks.prepare = loadXlib;
        hooks.open = tryToOpen;
        hooks.nowMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
        hooks.pause = [] (int ms) { juce::Thread::sleep (ms); };

        auto outcome = DisplayRetry::open (std::getenv ("DISPLAY"), hooks);

        sigaction (SIGPIPE, &before, nullptr);
        return outcome;
    }
}

bool ScreenCheck::canShowWindows()
{
    if (! checked.has_value())
    {
        checked = check();

        // The refused tries are worth a line each: they are what tells a
        // display that was slow to take the connection from one that was
        // never there.
        if (const auto tries = checked->triesText(); tries.isNotEmpty())
            ConsoleStreams::printError (tries);
    }

    return checked->opened;
}

juce::String ScreenCheck::namedDisplay()
{
    return juce::String::fromUTF8 (std::getenv ("DISPLAY"));
}

juce::String ScreenCheck::whyNoDisplay()
{
    return checked.has_value() ? checked->reason() : juce::String();
}

void ScreenCheck::releaseDisplay()
{
    if (openDisplay != nullptr)
        closeDisplay (std::exchange (openDisplay, nullptr));
}
