#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

/**
    The progress of an update without a window, as text for standard error.

    On a terminal one line is redrawn in place: a bar, the percentage, the
    messages sent of the total and the time left, and the status when it is not
    the plain "uploading" one (the updater waits for the pedal, say).
    Elsewhere (a log, a pipe) a line is written at every 10 %, and at each
    change of status. The final status text follows on a line of its own.

    Message thread.
*/
class TerminalProgress
{
public:
    /** write: takes each piece of text as it is to appear (standard error in the
        program); the test seam. */
    TerminalProgress (bool onTerminal, std::function<void (const juce::String&)> write);

    /** The transfer's state now; status is the engine's status text. */
    void show (double fraction, uint64_t sent, uint64_t total, double elapsedSeconds, const juce::String& status);

    /** The last status text, on a line of its own. */
    void finish (const juce::String& status);

    /** "[#####---...]  17 %  42/246 messages  0:12 left", and the status after it
        when one is given. The time left is shown from the first percent on. */
    static juce::String progressLine (double fraction, uint64_t sent, uint64_t total, double elapsedSeconds,
                                      const juce::String& status);

    static constexpr int barWidth = 30;

private:
    const bool onTerminal;
    const std::function<void (const juce::String&)> write;
    bool lineOpen = false;          // a redrawn line stands unfinished on the terminal
    int tenthsWritten = -1;         // elsewhere: the last tenth written a line for
    juce::String lastStatus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TerminalProgress)
};
