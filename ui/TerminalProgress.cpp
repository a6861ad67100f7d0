/*
 * Turns a transfer's state into progress text and hands it to the write function. On a terminal,
 * show() takes the current width, has fittedLine() try the forms from fullest to barest, and
 * redraws over the line before; elsewhere ProgressSteps decides which states get a whole line. The
 * two paths share compose(), while lineOpen and lastLength carry what stands on the terminal from
 * one redraw to the next, until finish() closes the line and resets them.
 */
#include "ui/TerminalProgress.h"

#include "ui/ConsoleStreams.h"
#include "ui/ImageReport.h"

#include <cmath>

namespace
{
    enum class StatusForm { whole, firstWord, none };

    /** What one form of the line shows. */
    struct Form
    {
        // Cells between the brackets: 30, 20 or 10 in the forms below.
        int bar;
        bool count;
        bool messagesWord;
        bool timeLeft;
        StatusForm status;
    };

    constexpr int fullBar = TerminalProgress::barWidth;

    // From the whole line to the shortest; fittedLine() takes the first that fits.
    constexpr Form forms[] = {
        { fullBar,         true,  true,  true,  StatusForm::whole },
        { fullBar,         true,  true,  true,  StatusForm::firstWord },
        { fullBar,         true,  false, true,  StatusForm::firstWord },
        { fullBar * 2 / 3, true,  false, true,  StatusForm::firstWord },
        { fullBar / 3,     true,  false, true,  StatusForm::firstWord },
        { fullBar / 3,     false, false, true,  StatusForm::firstWord },
        { fullBar / 3,     false, false, false, StatusForm::firstWord },
        { fullBar / 3,     false, false, false, StatusForm::none },
    };

    juce::String compose (const Form& form, double fraction, uint64_t sent, uint64_t total, double elapsedSeconds,
                          const juce::String& status)
    {
        // A fraction outside 0 to 1 would give one of the two bar repeats below a negative count.
        fraction = juce::jlimit (0.0, 1.0, fraction);

        // Full only when all of it has gone: 99.9 % shows 99.
        const int filled = (int) std::floor (fraction * form.bar);
        const int percent = (int) std::floor (fraction * 100.0);

        auto line = "[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", form.bar - filled)
                    + "] " + juce::String (percent).paddedLeft (' ', 3) + " %";

        if (form.count)
            line << "  " << juce::String ((juce::int64) sent) << "/" << juce::String ((juce::int64) total)
                 << (form.messagesWord ? " messages" : "");

        // Assumes the average pace so far holds: 2.5 s at 42 of 246 messages (0.171) leaves about
        // 12 s. The lower bound also keeps the division away from zero.
        if (form.timeLeft && fraction >= 0.01 && fraction < 1.0)
            line << "  " << ImageReport::minutesAndSeconds (elapsedSeconds * (1.0 - fraction) / fraction) << " left";

        // A status without a space is its own first word, so both forms show it whole.
        if (status.isNotEmpty() && form.status != StatusForm::none)
            line << "  " << (form.status == StatusForm::whole ? status : status.upToFirstOccurrenceOf (" ", false, false));

        return line;
    }
}

TerminalProgress::TerminalProgress (bool terminal, std::function<void (const juce::String&)> writer,
                                    Columns columnsNow, bool escapesAllowed)
    : onTerminal (terminal), write (std::move (writer)), columns (std::move (columnsNow)), escapes (escapesAllowed)
{
}

TerminalProgress::Columns TerminalProgress::defaultColumns()
{
    // Asks at each call rather than keeping a number, so a resized terminal is followed.
    return [] { return ConsoleStreams::errorColumns(); };
}

bool TerminalProgress::defaultEscapes()
{
    return ConsoleStreams::errorTakesEscapes();
}

juce::String TerminalProgress::progressLine (double fraction, uint64_t sent, uint64_t total, double elapsedSeconds,
                                             const juce::String& status)
{
    return compose (forms[0], fraction, sent, total, elapsedSeconds, status);
}

juce::String TerminalProgress::fittedLine (double fraction, uint64_t sent, uint64_t total, double elapsedSeconds,
                                           const juce::String& status, int columnCount)
{
    // Line length is compared in characters, one taken as one column: 80 columns allow 79.
    const int longest = juce::jmax (0, columnCount - 1);
    juce::String line;

    for (auto& form : forms)
    {
        line = compose (form, fraction, sent, total, elapsedSeconds, status);

        if (line.length() <= longest)
            return line;
    }

    // Reached with the barest form in line, 18 characters long, so only below 19 columns; 10
    // columns keep its first 9 characters.
    return line.substring (0, longest);
}

void TerminalProgress::show (double fraction, uint64_t sent, uint64_t total, double elapsedSeconds,
                             const juce::String& status)
{
    if (onTerminal)
    {
        // An empty function counts as an unknown width, like a reported 0.
        const int known = columns != nullptr ? columns() : 0;
        const int columnCount = known > 0 ? known : unknownColumns;
        const auto line = fittedLine (fraction, sent, total, elapsedSeconds, status, columnCount);

        // Back to the line's start, and erase what a longer line left there:
        // with the escape sequence, or where a console takes none, with spaces
        // (short of the last column, which would wrap the line).
        if (escapes)
            write ("\r" + line + "\x1b[K");
        else
            write ("\r" + line.paddedRight (' ', juce::jmin (lastLength, columnCount - 1)));

        // The length without padding: a 60-character line after one of 70 is padded to 70, and the
        // next need cover only 60.
        lastLength = line.length();
        lineOpen = true;
        return;
    }

    // isNewStep() also notes the state, so it is asked once per call.
    if (steps.isNewStep (fraction, status))
        write (progressLine (fraction, sent, total, elapsedSeconds, status) + "\n");
}

void TerminalProgress::finish (const juce::String& status)
{
    // The leading line break leaves the last redrawn line standing; without an open line it would
    // add a blank one.
    write ((lineOpen ? "\n" : "") + status + "\n");
    lineOpen = false;
    // A later show() starts on a fresh line, with no old text to cover.
    lastLength = 0;
}
