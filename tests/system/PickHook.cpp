/*  The updater's own application with one addition, for the end-to-end tests:
    on SIGUSR1 it picks "(Disconnected)" in the output list, on the message
    thread, through the same call that a click on that item of the list makes
    (ComboBox::setSelectedId with an asynchronous notification).

    A test cannot click the list itself while a transfer runs: the upload
    engine disables the transport at the start of every message, so the list
    stays greyed out. The hook prints whether the list was enabled when it
    picked, so the test can report it.

    It prints the status line's text whenever it changes ("status at uptime
    T: TEXT"): what the window shows, however soon a screenshot could be read.

    It prints every press and release of the mouse that reaches a component,
    and, at each timer call that finds events waiting in Xlib's own queue
    (read off the display's socket outside the loop's X callback, which
    empties the queue whenever it runs), how many; the count of such calls at
    the end.

    It also watches the message thread: a timer on it fires every 10 ms, and
    each gap between two of its calls longer than 100 ms is printed with the
    time since boot ("message thread: N ms without a call, until uptime T"),
    the longest gap at the end. A message thread that waits on the kernel
    misses its timer as it misses a click.

    Everything else (the window, the panel, the MIDI transport on JUCE's ALSA
    code, the upload engine) is the program's own code, unchanged.
*/
// JUCE's X11 declarations, before anything includes the module's header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/Application.h"
#include "support/ComponentFinder.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <iostream>
#include <typeinfo>

namespace
{
    std::atomic<bool> pickRequested { false };

    extern "C" void requestPick (int)
    {
        pickRequested.store (true);
    }

    /** Seconds since boot (CLOCK_BOOTTIME), as the guest's scripts read /proc/uptime. */
    double uptimeSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_BOOTTIME, &t);
        return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) / 1e9;
    }

    int idOfItem (const juce::ComboBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
                return box.getItemId (i);

        return 0;
    }
}

class PickHookApplication : public Application,
                            private juce::Timer,
                            private juce::MouseListener
{
public:
    PickHookApplication()
        : Application (CommandLineOptions::parse (juce::JUCEApplicationBase::getCommandLineParameters()))
    {
    }

    void initialise (const juce::String& commandLine) override
    {
        std::signal (SIGUSR1, requestPick);
        Application::initialise (commandLine);
        juce::Desktop::getInstance().addGlobalMouseListener (this);
        startTimer (10);
    }

    void shutdown() override
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
        stopTimer();
        std::cout << "message thread: longest gap " << static_cast<int> (longestGapMs) << " ms" << std::endl;
        std::cout << "X queue: events waited at " << callsWithEventsWaiting << " of " << calls << " timer calls" << std::endl;
        Application::shutdown();
    }

private:
    void timerCallback() override
    {
        const auto now = uptimeSeconds();
        const auto gapMs = lastCall > 0.0 ? (now - lastCall) * 1000.0 : 0.0;
        lastCall = now;
        longestGapMs = std::max (longestGapMs, gapMs);

        if (gapMs > 100.0)
            std::cout << "message thread: " << static_cast<int> (gapMs) << " ms without a call, until uptime "
                      << juce::String (now, 2) << std::endl;

        noteMouseView (now);
        noteXQueue (now);
        noteStatusLine (now);

        if (! pickRequested.exchange (false))
            return;

        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            if (auto* window = desktop.getComponent (i))
            {
                if (auto* box = ComponentFinder::comboBox (*window, "Output Selector"))
                {
                    const int id = idOfItem (*box, "(Disconnected)");
                    std::cout << "pick hook: the output list was " << (box->isEnabled() ? "enabled" : "disabled")
                              << "; picking \"(Disconnected)\" (id " << id << ")" << std::endl;
                    box->setSelectedId (id, juce::sendNotificationAsync);
                    return;
                }
            }
        }

        std::cout << "pick hook: no output list found" << std::endl;
    }

    /** Prints what JUCE believes of the pointer and of the main window whenever
        it changes: where the pointer is, the component under it, the window's
        peer bounds and the window component's own screen bounds. A click that
        JUCE maps to the wrong place shows here. */
    void noteMouseView (double now)
    {
        auto& desktop = juce::Desktop::getInstance();
        const auto source = desktop.getMainMouseSource();
        const auto* under = source.getComponentUnderMouse();
        juce::String view = "pointer " + source.getScreenPosition().toString()
                            + (source.isDragging() ? " dragging" : "")
                            + " over " + (under != nullptr ? "'" + under->getName() + "' (" + under->getComponentID()
                                                               + juce::String (typeid (*under).name()) + ")"
                                                           : juce::String ("nothing"));

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i))
                if (c->isVisible())
                    view << "; '" << c->getName() << "' at " << c->getScreenBounds().toString()
                         << (c->getPeer() != nullptr ? ", peer at " + c->getPeer()->getBounds().toString() : juce::String());

        if (view != lastView)
            std::cout << "mouse view at uptime " << juce::String (now, 2) << ": " << view << std::endl;

        lastView = view;
    }

    void noteStatusLine (double now)
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            if (auto* window = desktop.getComponent (i))
            {
                if (auto* label = ComponentFinder::label (*window, "Update progress:"))
                {
                    const auto text = label->getText();

                    if (text != lastStatus)
                        std::cout << "status at uptime " << juce::String (now, 2) << ": " << text << std::endl;

                    lastStatus = text;
                    return;
                }
            }
        }
    }

    void noteXQueue (double now)
    {
        ++calls;
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

        if (display == nullptr)
            return;

        const auto waiting = [display]
        {
            juce::XWindowSystemUtilities::ScopedXLock xLock;
            return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
        }();

        if (waiting > 0 && ++callsWithEventsWaiting <= 20)
            std::cout << "X events waiting in Xlib's queue at uptime " << juce::String (now, 2) << ": "
                      << waiting << std::endl;
    }

    /** Every press and release that reaches a component, with where JUCE
        delivered it: a click the test made that is missing here never
        reached the program's components. */
    void mouseDown (const juce::MouseEvent& e) override { noteButton ("down", e); }
    void mouseUp (const juce::MouseEvent& e) override   { noteButton ("up", e); }

    void noteButton (const char* what, const juce::MouseEvent& e)
    {
        std::cout << "mouse " << what << " at uptime " << juce::String (uptimeSeconds(), 2) << ": "
                  << e.getScreenPosition().toString() << " on '" << e.eventComponent->getName() << "' ("
                  << typeid (*e.eventComponent).name() << ")" << std::endl;
    }

    int calls = 0;                      // message thread
    int callsWithEventsWaiting = 0;     // message thread
    double lastCall = 0.0;      // message thread
    double longestGapMs = 0.0;  // message thread
    juce::String lastView;      // message thread
    juce::String lastStatus;    // message thread
};

START_JUCE_APPLICATION (PickHookApplication)
