#pragma once

#include <juce_core/juce_core.h>

/**
    The one rule for a name whose bytes are not all UTF-8 (ALSA gives a port's
    name as bytes, which its maker chose): each stretch that is not UTF-8
    becomes one U+FFFD, and everything after it is kept. A stretch is the
    longest start of a sequence that cannot be completed, or one byte that
    starts none (a stray continuation byte, 0xC0, 0xC1, 0xF5 to 0xFF); an
    encoded surrogate or a code point above U+10FFFF is not UTF-8 either.

    Pure.
*/
class Utf8Text
{
public:
    /** A zero-terminated run of bytes, decoded. */
    static juce::String decode (const char* bytes);

    /** A text whose characters are bytes, one byte a character, decoded: what
        JUCE makes of an ALSA name on Linux, where it reads each byte of the
        name as the character of that number. A text holding a character above
        0xff was not made so, and is returned as it is. */
    static juce::String fromByteCharacters (const juce::String& text);

private:
    Utf8Text() = delete;
};
