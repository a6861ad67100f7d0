// GoogleTest's headers first: Xlib's macros (None, Bool) break them.
#include <gtest/gtest.h>

#include "support/MessageLoop.h"
#include "ui/XEventQueueGuard.h"

// JUCE's X11 declarations, with the module's header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#if JUCE_LINUX || JUCE_BSD

namespace
{
    /** A window that is one button, on the display, with the guard running. */
    class XEventQueue : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The window system loads Xlib's functions: before it, they do nothing.
            display = juce::XWindowSystem::getInstance()->getDisplay();
            ASSERT_NE (display, nullptr);
            observer.reset (juce::X11Symbols::getInstance()->xOpenDisplay (nullptr));
            ASSERT_NE (observer, nullptr);

            button.setBounds (100, 100, 200, 80);
            button.onClick = [this] { ++clicks; };
            button.addToDesktop (0);
            button.setVisible (true);
            ASSERT_TRUE (MessageLoop::runUntil ([this] { return mappedOnTheServer(); }, 10000));

            // The first paint and its completion come and go.
            MessageLoop::runUntil ([] { return false; }, 300);
        }

        ::Window window() const { return reinterpret_cast<::Window> (button.getPeer()->getNativeHandle()); }

        /** Asked of the server on a connection of the test's own, so that the
            program's connection reads nothing. */
        bool mappedOnTheServer() const
        {
            auto* x = juce::X11Symbols::getInstance();
            XWindowAttributes attributes {};
            return button.getPeer() != nullptr
                && x->xGetWindowAttributes (observer.get(), window(), &attributes) != 0
                && attributes.map_state == IsViewable;
        }

        /** A press and a release of the left button at the button's centre,
            read into Xlib's queue by a round trip, as a paint's completion
            check reads them: the socket is empty afterwards. Returns how many
            events then wait in the queue. */
        int clickReadOutsideTheLoop()
        {
            auto* x = juce::X11Symbols::getInstance();
            juce::XWindowSystemUtilities::ScopedXLock xLock;

            for (const auto type : { ButtonPress, ButtonRelease })
            {
                XEvent e {};
                e.xbutton.type = type;
                e.xbutton.display = display;
                e.xbutton.window = window();
                e.xbutton.root = x->xDefaultRootWindow (display);
                e.xbutton.x = 100;
                e.xbutton.y = 40;
                e.xbutton.x_root = 200;
                e.xbutton.y_root = 140;
                e.xbutton.state = type == ButtonPress ? 0u : static_cast<unsigned int> (Button1Mask);
                e.xbutton.button = Button1;
                e.xbutton.same_screen = True;
                x->xSendEvent (display, window(), False, NoEventMask, &e);
            }

            x->xSync (display, False);
            return x->xEventsQueued (display, QueuedAlready);
        }

        struct DisplayCloser
        {
            void operator() (::Display* d) const { juce::X11Symbols::getInstance()->xCloseDisplay (d); }
        };

        ::Display* display = nullptr;
        std::unique_ptr<::Display, DisplayCloser> observer;
        XEventQueueGuard guard;
        juce::TextButton button { "Press" };
        int clicks = 0;
    };
}

// A click that an Xlib round trip of the message thread read off the socket
// still reaches the button: nothing else arrives from the server to wake the
// loop for it.
TEST_F (XEventQueue, AClickReadOutsideTheLoopStillReachesTheWindow)
{
    ASSERT_GE (clickReadOutsideTheLoop(), 2) << "the click must wait in Xlib's queue, not on the socket";

    EXPECT_TRUE (MessageLoop::runUntil ([this] { return clicks == 1; }, 5000));
    EXPECT_GE (guard.getStrandedCount(), 1);
}

// A window hidden outside the loop's X callback is unmapped on the server
// without waiting for other traffic to flush the request (without the guard
// that took 2.7 s on the developer's machine; with it, one timer period).
TEST_F (XEventQueue, AWindowHiddenOutsideTheLoopGoesFromTheScreen)
{
    button.setVisible (false);

    EXPECT_TRUE (MessageLoop::runUntil ([this] { return ! mappedOnTheServer(); }, 2000));
}

#endif
