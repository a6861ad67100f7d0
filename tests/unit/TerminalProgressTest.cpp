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

// On a terminal one line is redrawn in place; in a log a line at every tenth
// and at each change of status; the final status on a line of its own.
TEST (TerminalProgress, ARedrawnLineOnATerminalALineAtEachTenthElsewhere)
{
    for (const bool terminal : { true, false })
    {
        SCOPED_TRACE (terminal ? "terminal" : "log");
        juce::StringArray written;
        TerminalProgress progress (terminal, [&written] (const juce::String& text) { written.add (text); });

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
