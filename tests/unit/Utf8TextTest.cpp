#include "devices/Utf8Text.h"

#include <gtest/gtest.h>

namespace
{
    juce::String utf8 (const char* text)  { return juce::String (juce::CharPointer_UTF8 (text)); }

    /** What JUCE makes of an ALSA name on Linux: each byte a character. */
    juce::String byteCharacters (const char* bytes)
    {
        juce::String text;

        for (auto* b = reinterpret_cast<const unsigned char*> (bytes); *b != 0; ++b)
            text << juce::String::charToString ((juce::juce_wchar) *b);

        return text;
    }
}

// Each stretch that is not UTF-8 is one replacement character, and nothing
// after it is lost.
TEST (Utf8Text, BytesThatAreNotUtf8AreReplacedAndTheRestIsKept)
{
    const struct { const char* bytes; const char* text; } table[] = {
        { "Veltrava Pedal",                 "Veltrava Pedal" },
        { "",                               "" },
        { "P\xc3\xa9" "dal \xe2\x80\x94 \xf0\x9f\x8e\xb8", "P\xc3\xa9" "dal \xe2\x80\x94 \xf0\x9f\x8e\xb8" },
        // Latin-1 bytes, a lone continuation byte, bytes that start nothing.
        { "P\xe9" "dal",                    "P\xef\xbf\xbd" "dal" },
        { "a\x80" "b\xbf" "c",              "a\xef\xbf\xbd" "b\xef\xbf\xbd" "c" },
        { "\xc0\xc1\xf5\xff" "x",           "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" "x" },
        // A sequence cut short: one replacement for what was there, the byte
        // that cut it read again.
        { "a\xe2\x80" "b",                  "a\xef\xbf\xbd" "b" },
        { "a\xf0\x9f\x8e",                  "a\xef\xbf\xbd" },
        { "\xe2\x80\xc3\xa9",               "\xef\xbf\xbd\xc3\xa9" },
        // Overlong forms, a surrogate, above U+10FFFF.
        { "\xc0\xaf" "/",                   "\xef\xbf\xbd\xef\xbf\xbd" "/" },
        { "\xe0\x80\xaf",                   "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "\xed\xa0\x80" "x",               "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" "x" },
        { "\xf4\x90\x80\x80",               "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        // Control characters are text here: showing them is VisibleText's.
        { "Pedal\x1b[2J",                   "Pedal\x1b[2J" },
    };

    for (auto& row : table)
    {
        EXPECT_EQ (Utf8Text::fromBytes (row.bytes), utf8 (row.text)) << row.text;
        EXPECT_EQ (Utf8Text::fromByteCharacters (byteCharacters (row.bytes)), utf8 (row.text)) << row.text;
    }
}

TEST (Utf8Text, TextThatWasNotMadeOfBytesIsLeftAlone)
{
    const auto name = utf8 ("\xd0\x9f\xd0\xb5\xd0\xb4\xd0\xb0\xd0\xbb\xd1\x8c \xc3\xa9");
    EXPECT_EQ (Utf8Text::fromByteCharacters (name), name);
    EXPECT_EQ (Utf8Text::fromBytes (nullptr), juce::String());
}
