#pragma once

#include <juce_core/juce_core.h>

#include <string>

/**
    The one rule for text from bytes that ought to be UTF-8 and may not be (a
    device's name, which its maker chose and ALSA gives as bytes; a path; an
    argument): read strictly, each longest start of a sequence that cannot be
    completed (a stray continuation byte, a byte that never starts one, an
    overlong form, a surrogate, a code point above U+10FFFF, a sequence cut
    short) becomes one U+FFFD, as the Unicode standard recommends and as
    Python's "replace" reads them, and everything after it is kept.

    A juce::String must never be made from such bytes with JUCE's own
    String (CharPointer_UTF8): it sizes its copy by the characters it reads
    (a stray 0x80 reads as the end) and then copies every byte, past the end
    of its buffer; its substring and File::getChildFile do the same.

    Pure.
*/
class Utf8Text
{
public:
    /** The characters the bytes hold, up to size bytes or a zero byte. */
    static std::u32string decode (const char* bytes, size_t size);

    /** The same as a juce::String, which is then valid UTF-8. */
    static juce::String fromBytes (const char* bytes, size_t size);
    static juce::String fromBytes (const char* nulTerminated);

    /** A text whose characters are bytes, one byte a character, decoded: what
        JUCE makes of an ALSA name on Linux, where it reads each byte of the
        name as the character of that number. A text holding a character above
        0xff was not made so, and is returned as it is. */
    static juce::String fromByteCharacters (const juce::String& text);

private:
    Utf8Text() = delete;
};
