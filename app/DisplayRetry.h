#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    Whether a display that DISPLAY names is there: which refusals of an open
    are tried again, how often and for how long, and the words for what the
    tries met.

    An X server that is there refuses a connection now and then. It resets
    when its last client closes, and closes every connection that it had not
    yet set up; on a slow machine the reset takes a while. The errno that a
    refused open leaves need not be the refusal's own: when the server closed
    before its reply, Xlib's connection library leaves the errno of an earlier
    call (ENOENT from looking for an authority file, say). So no errno is
    trusted to mean "not there": every refusal is tried again, until
    patienceMs have passed since the first try and at least minimumTries were
    made. A DISPLAY that is not set or empty is no display, with no try.

    The open, the clock and the pause are handed in (Hooks): the Linux display
    check hands in Xlib's XOpenDisplay, the tests a table of refusals and a
    clock that the pauses move. No state of its own; it runs on the caller's
    thread, which the pauses block.
*/
class DisplayRetry
{
public:
    /** What one try of the open gave. */
    struct Try
    {
        bool opened = false;
        int error = 0;          ///< errno after a refused try, 0 when none was set
        juce::String said;      ///< what the X libraries printed meanwhile, if anything
    };

    /** A refused try, as recorded. */
    struct Refusal
    {
        int number = 0;         ///< 1 for the first try
        int atMs = 0;           ///< its start, from the first try's start
        int tookMs = 0;
        int error = 0;
        juce::String said;
    };

    struct Outcome
    {
        bool named = false;             ///< DISPLAY names a display
        bool set = false;               ///< DISPLAY is set, if to nothing
        juce::String display;           ///< DISPLAY's value
        juce::String cannotTry;         ///< why no try could be made, where one was named
        bool opened = false;
        int tries = 0;
        int elapsedMs = 0;              ///< from the first try's start to the last one's end
        juce::Array<Refusal> refusals;  ///< every refused try, in order

        /** Why there is no display, as a clause: "DISPLAY is not set", or the
            display's name and what its tries met. Empty when it opened. */
        juce::String reason() const;

        /** The refused tries, a line each for standard error, a run of tries
            that met the same refusal as one line, and where the display
            opened in the end, a line that says when. Empty when no try was
            refused. */
        juce::String triesText() const;
    };

    struct Hooks
    {
        /** Called once, before the first try, where DISPLAY names a display:
            what it returns, when not empty, is why no try can be made (no
            X library, say). May be empty. */
        std::function<juce::String()> prepare;
        std::function<Try (const juce::String& display)> open;
        std::function<double()> nowMs;          ///< a steady clock, in milliseconds
        std::function<void (int ms)> pause;
    };

    static constexpr int patienceMs = 5000;
    static constexpr int minimumTries = 3;

    /** Tries the display that displayVariable (DISPLAY's value, nullptr when
        it is not set) names, as the class comment says. */
    static Outcome open (const char* displayVariable, const Hooks& hooks);

    /** The pause after the n-th refused try in a row (n from 1): 10 ms,
        doubling up to 200 ms. */
    static int pauseAfter (int refusedTries);

    /** An errno as its symbol and its text, e.g. "ECONNREFUSED (Connection
        refused)"; "0 (none set)" for 0. */
    static juce::String errorName (int error);

private:
    DisplayRetry() = delete;
};
