#pragma once

#include "ui/ProgressSteps.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

/**
    The progress of an update without a window, as text for standard error.

    On a terminal one line is redrawn in place: a bar, the percentage, the
    messages sent of the total and the time left, and the status when it is not
    the plain "uploading" one (the updater waits for the pedal, say). The line
    is fitted to the terminal's width as it is at each redraw, and never
    reaches the last column: a line that wrapped would leave a copy of itself
    behind at every redraw. Elsewhere (a log, a pipe) a line is written at
    every 10 %, and at each change of status, whole. The final status text
    follows on a line of its own.

    Message thread.
*/
class TerminalProgress
{
public:
    /** The terminal's width in columns, read at each redraw; 0 when not known. */
    using Columns = std::function<int()>;

    /** write: takes each piece of text as it is to appear (standard error in the
        program). columns and escapes: standard error's width, and whether the
        line may be redrawn with an escape sequence (erase to the end of the
        line) rather than with spaces over the old text; both ConsoleStreams'.
        write, columns and escapes are the test seams. */
    TerminalProgress (bool onTerminal, std::function<void (const juce::String&)> write,
                      Columns columns = defaultColumns(), bool escapes = defaultEscapes());

    /** The transfer's state now; status is the engine's status text. */
    void show (double fraction, uint64_t sent, uint64_t total, double elapsedSeconds, const juce::String& status);

    /** The last status text, on a line of its own. */
    void finish (const juce::String& status);

    /** "[#####---...]  17 %  42/246 messages  0:12 left", and the status after it
        when one is given. The time left is shown from the first percent on. */
    static juce::String progressLine (double fraction, uint64_t sent, uint64_t total, double elapsedSeconds,
                                      const juce::String& status);

    /** The longest form of progressLine() that leaves the last of `columns`
        columns free. Shorter forms give up, in turn: the status's words after
        its first, the word "messages", a third and then two thirds of the bar,
        the messages sent, the time left, and the status. What still does not
        fit is cut. */
    static juce::String fittedLine (double fraction, uint64_t sent, uint64_t total, double elapsedSeconds,
                                    const juce::String& status, int columns);

    static constexpr int barWidth = 30;

    /** The width taken where the terminal does not tell its own. */
    static constexpr int unknownColumns = 80;

private:
    static Columns defaultColumns();
    static bool defaultEscapes();

    const bool onTerminal;
    const std::function<void (const juce::String&)> write;
    const Columns columns;
    const bool escapes;
    bool lineOpen = false;          // a redrawn line stands unfinished on the terminal
    int lastLength = 0;             // on the terminal: the length of the line drawn last
    ProgressSteps steps;            // elsewhere: which states get a line

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TerminalProgress)
};
