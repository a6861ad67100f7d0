#include "ui/TerminalProgress.h"

#include <cmath>

namespace
{
    juce::String minutesAndSeconds (double seconds)
    {
        const auto whole = (int) std::ceil (juce::jmax (0.0, seconds));
        return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
    }
}

TerminalProgress::TerminalProgress (bool terminal, std::function<void (const juce::String&)> writer)
    : onTerminal (terminal), write (std::move (writer))
{
}

juce::String TerminalProgress::progressLine (double fraction, uint64_t sent, uint64_t total, double elapsedSeconds,
                                             const juce::String& status)
{
    fraction = juce::jlimit (0.0, 1.0, fraction);

    // Full only when all of it has gone: 99.9 % shows 99.
    const int filled = (int) std::floor (fraction * barWidth);
    const int percent = (int) std::floor (fraction * 100.0);

    auto line = "[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", barWidth - filled)
                + "] " + juce::String (percent).paddedLeft (' ', 3) + " %  "
                + juce::String ((juce::int64) sent) + "/" + juce::String ((juce::int64) total) + " messages";

    if (fraction >= 0.01 && fraction < 1.0)
        line << "  " << minutesAndSeconds (elapsedSeconds * (1.0 - fraction) / fraction) << " left";

    if (status.isNotEmpty())
        line << "  " << status;

    return line;
}

void TerminalProgress::show (double fraction, uint64_t sent, uint64_t total, double elapsedSeconds,
                             const juce::String& status)
{
    const auto line = progressLine (fraction, sent, total, elapsedSeconds, status);

    if (onTerminal)
    {
        // Back to the line's start, and erase what a longer line left there.
        write ("\r" + line + "\x1b[K");
        lineOpen = true;
        return;
    }

    const int tenths = (int) std::floor (juce::jlimit (0.0, 1.0, fraction) * 10.0);

    if (tenths > tenthsWritten || status != lastStatus)
        write (line + "\n");

    tenthsWritten = juce::jmax (tenthsWritten, tenths);
    lastStatus = status;
}

void TerminalProgress::finish (const juce::String& status)
{
    write ((lineOpen ? "\n" : "") + status + "\n");
    lineOpen = false;
}
