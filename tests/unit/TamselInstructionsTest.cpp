/*
 * Checks the instruction text against a fixed layout: first the raw characters, then the split
 * lines, so a changed space or line break fails with the line it is in.
 */
#include "ui/TamselInstructions.h"

#include <gtest/gtest.h>

#include <string>

TEST (Instructions, Are22AsciiLinesOf994CharactersEndingWithALineBreak)
{
    EXPECT_EQ (TamselInstructions.length(), 994);
    EXPECT_TRUE (TamselInstructions.endsWithChar ('\n'));
    EXPECT_FALSE (TamselInstructions.containsChar ('\r'));

    for (auto c : TamselInstructions)
        ASSERT_TRUE (c == '\n' || (c >= ' ' && c < 0x7F)) << "character " << (int) c;

    auto lines = juce::StringArray::fromLines (TamselInstructions);
    // StringArray gives an empty string for an index out of range, so without this count a text
    // that is too short would pass the next check.
    ASSERT_EQ (lines.size(), 23);   // the text after the last line break is empty
    EXPECT_TRUE (lines[22].isEmpty());
    lines.remove (22);

    EXPECT_EQ (lines[0], "Firmware Update Procedure. ");
    EXPECT_EQ (lines[17], "Note: You should select \"USB Audio Device\", if you use Windows XP.");
    EXPECT_EQ (lines[20], "Trouble Shooting:");

    // Line numbers from 1: which lines are empty, which begin with a space,
    // and which do not end with one.
    const juce::Array<int> empty { 3, 11, 17, 19, 20 };
    const juce::Array<int> leadingSpace { 5, 6, 7, 8, 9, 10, 13, 14, 15, 22 };
    const juce::Array<int> noTrailingSpace { 18, 21, 22 };

    for (int n = 1; n <= 22; ++n)
    {
        const auto& line = lines[n - 1];
        SCOPED_TRACE ("line " + std::to_string (n) + ": \"" + line.toStdString() + "\"");

        EXPECT_EQ (line.isEmpty(), empty.contains (n));

        if (line.isNotEmpty())
        {
            EXPECT_EQ (line.startsWithChar (' '), leadingSpace.contains (n));
            EXPECT_EQ (line.endsWithChar (' '), ! noTrailingSpace.contains (n));
        }
    }
}
