#include "ui/TerminalProgress.h"

#include <gtest/gtest.h>

TEST (TerminalProgress, TheLineShowsBarPercentMessagesAndTimeLeft)
{
    const struct { double fraction; uint64_t sent; double elapsed; const char* status; const char* line; } table[] = {
        { 0.0,    0,   0.0,  "", "[------------------------------]   0 %  0/200 messages" },
        { 0.005,  1,   0.1,  "", "[------------------------------]   0 %  1/200 messages" },
        { 0.25,   50,  2.0,  "", "[#######-----------------------]  25 %  50/200 messages  0:06 left" },
        { 0.5,    100, 90.0, "Waiting for the pedal to take data",
                                 "[###############---------------]  50 %  100/200 messages  1:30 left  Waiting for the pedal to take data" },
        { 0.999,  199, 10.0, "", "[#############################-]  99 %  199/200 messages  0:01 left" },
        { 1.0,    200, 12.0, "", "[##############################] 100 %  200/200 messages" },
    };

    for (auto& row : table)
        EXPECT_EQ (TerminalProgress::progressLine (row.fraction, row.sent, 200, row.elapsed, row.status),
                   juce::String (row.line)) << row.fraction;
}

// Each width keeps the longest form that leaves the last column free: the
// status's first word only, then no "messages", a shorter bar, no count, no
// time left, no status; below that the line is cut.
TEST (TerminalProgress, TheLineFitsTheTerminalShortOfItsLastColumn)
{
    const struct { int columns; bool waiting; const char* line; } table[] = {
        { 200, true,  "[###############---------------]  50 %  100/200 messages  1:30 left  Waiting for the pedal to take data" },
        { 200, false, "[###############---------------]  50 %  100/200 messages  1:30 left" },
        { 100, true,  "[###############---------------]  50 %  100/200 messages  1:30 left  Waiting" },
        { 100, false, "[###############---------------]  50 %  100/200 messages  1:30 left" },
        { 80,  true,  "[###############---------------]  50 %  100/200 messages  1:30 left  Waiting" },
        { 80,  false, "[###############---------------]  50 %  100/200 messages  1:30 left" },
        { 60,  true,  "[##########----------]  50 %  100/200  1:30 left  Waiting" },
        { 60,  false, "[###############---------------]  50 %  100/200  1:30 left" },
        { 40,  true,  "[#####-----]  50 %  1:30 left  Waiting" },
        { 40,  false, "[#####-----]  50 %  100/200  1:30 left" },
        { 20,  true,  "[#####-----]  50 %" },
        { 20,  false, "[#####-----]  50 %" },
        { 10,  true,  "[#####---" },
    };

    for (auto& row : table)
    {
        const auto line = TerminalProgress::fittedLine (0.5, 100, 200, 90.0,
                                                        row.waiting ? "Waiting for the pedal to take data" : "", row.columns);
        EXPECT_EQ (line, juce::String (row.line)) << row.columns << (row.waiting ? " waiting" : "");
        EXPECT_LT (line.length(), row.columns);
    }
}

// On a terminal each redraw fits the width it has then (80 where it is not
// known) and clears what the line before left: with an escape sequence, or
// with spaces where the console takes none, never into the last column.
TEST (TerminalProgress, EachRedrawFitsTheWidthThenAndClearsTheLineBefore)
{
    const juce::String waiting ("Waiting for the pedal to take data");
    const auto fitted = [] (const juce::String& status, int columns)
    {
        return TerminalProgress::fittedLine (0.5, 100, 200, 90.0, status, columns);
    };

    // The spaces cover the line before: 76 characters, then 67, cut at 39 for 40 columns.
    const struct { int columns; bool waiting; juce::String erasedBySequence; juce::String erasedBySpaces; } table[] = {
        { 0,  true,  fitted (waiting, 80) + "\x1b[K", fitted (waiting, 80) },
        { 80, false, fitted ({}, 80) + "\x1b[K",      fitted ({}, 80).paddedRight (' ', 76) },
        { 40, false, fitted ({}, 40) + "\x1b[K",      fitted ({}, 40).paddedRight (' ', 39) },
    };

    for (const bool escapes : { true, false })
    {
        int columns = 0;
        juce::StringArray written;
        TerminalProgress progress (true, [&written] (const juce::String& text) { written.add (text); },
                                   [&columns] { return columns; }, escapes);

        for (auto& row : table)
        {
            SCOPED_TRACE (juce::String (escapes ? "escapes, " : "spaces, ") + juce::String (row.columns) + " columns");
            columns = row.columns;
            progress.show (0.5, 100, 200, 90.0, row.waiting ? waiting : juce::String());
            const auto last = written.strings.getLast();
            EXPECT_EQ (last, "\r" + (escapes ? row.erasedBySequence : row.erasedBySpaces));
            EXPECT_LT (last.replace ("\x1b[K", "").length() - 1, columns > 0 ? columns : 80);
        }
    }
}

// On a terminal one line is redrawn in place; in a log a line at every tenth
// and at each change of status; the final status on a line of its own.
TEST (TerminalProgress, ARedrawnLineOnATerminalALineAtEachTenthElsewhere)
{
    for (const bool terminal : { true, false })
    {
        SCOPED_TRACE (terminal ? "terminal" : "log");
        juce::StringArray written;
        TerminalProgress progress (terminal, [&written] (const juce::String& text) { written.add (text); },
                                   [] { return 80; }, true);

        for (int step = 0; step <= 100; ++step)
            progress.show (step / 100.0, (uint64_t) step, 100, step * 0.1, step == 55 ? "Waiting for the pedal to take data" : "");

        progress.finish ("Update completed");

        if (terminal)
        {
            EXPECT_EQ (written.size(), 102);
            EXPECT_TRUE (written[0].startsWith ("\r[---"));
            EXPECT_TRUE (written[100].startsWith ("\r[###") && written[100].endsWith ("\x1b[K"));
            EXPECT_EQ (written[101], "\nUpdate completed\n");
        }
        else
        {
            // 0 % to 100 %: eleven tenths, and the waiting notice's line and the one after it.
            EXPECT_EQ (written.size(), 14);

            for (auto& line : written)
                EXPECT_TRUE (line.endsWithChar ('\n') && ! line.containsChar ('\r')) << line;

            EXPECT_TRUE (written[6].contains ("55 %") && written[6].contains ("Waiting for the pedal"));
            EXPECT_EQ (written[13], "Update completed\n");
        }
    }
}
