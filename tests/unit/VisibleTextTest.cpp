#include "devices/VisibleText.h"

#include <gtest/gtest.h>

namespace
{
    juce::String utf8 (const char* text)  { return juce::String (juce::CharPointer_UTF8 (text)); }
}

// What a terminal would obey in a name (an escape sequence that clears the
// screen, moves the cursor, sets the title; a carriage return that hides
// what went before; a bell) reaches it as characters.
TEST (VisibleText, EveryControlCharacterIsShownAsItsNumber)
{
    const struct { const char* text; const char* one; const char* lines; } table[] = {
        { "Veltrava Pedal",             "Veltrava Pedal",                   "Veltrava Pedal" },
        { "",                           "",                                 "" },
        { "Pedal\x1b[2J\x1b[H",         "Pedal\\x1b[2J\\x1b[H",             "Pedal\\x1b[2J\\x1b[H" },
        { "\x1b]0;owned\x07Pedal",      "\\x1b]0;owned\\x07Pedal",          "\\x1b]0;owned\\x07Pedal" },
        { "Fake\rPedal",                "Fake\\x0dPedal",                   "Fake\\x0dPedal" },
        { "two\nlines",                 "two\\x0alines",                    "two\nlines" },
        { "a\tb",                       "a\\x09b",                          "a\tb" },
        { "\x01\x1f\x7f",               "\\x01\\x1f\\x7f",                  "\\x01\\x1f\\x7f" },
        // C1, which a terminal may take as CSI (0x9b) or OSC (0x9d).
        { "\xc2\x80\xc2\x9b" "2J\xc2\x9d", "\\x80\\x9b" "2J\\x9d",          "\\x80\\x9b" "2J\\x9d" },
        // Printable, kept: the first character after C1, a replacement
        // character, a backslash, a name in another script.
        { "\xc2\xa0\xef\xbf\xbd\\x1b",   "\xc2\xa0\xef\xbf\xbd\\x1b",        "\xc2\xa0\xef\xbf\xbd\\x1b" },
        { "\xd0\x9f\xd0\xb5\xd0\xb4\xd0\xb0\xd0\xbb\xd1\x8c", "\xd0\x9f\xd0\xb5\xd0\xb4\xd0\xb0\xd0\xbb\xd1\x8c",
                                        "\xd0\x9f\xd0\xb5\xd0\xb4\xd0\xb0\xd0\xbb\xd1\x8c" },
    };

    for (auto& row : table)
    {
        EXPECT_EQ (VisibleText::of (utf8 (row.text)), utf8 (row.one)) << row.one;
        EXPECT_EQ (VisibleText::ofLines (utf8 (row.text)), utf8 (row.lines)) << row.lines;

        for (auto shown : { VisibleText::of (utf8 (row.text)), VisibleText::ofLines (utf8 (row.text)) })
            for (auto p = shown.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();
                EXPECT_TRUE (! VisibleText::isControl (c) || c == '\n' || c == '\t') << row.one;
            }
    }
}
