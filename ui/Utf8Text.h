#pragma once

#include <juce_core/juce_core.h>

#include <string>

/**
    Text from bytes that ought to be UTF-8 and may not be (a path, a device's
    name, an argument): read strictly, each longest start of a sequence that
    cannot be completed (a stray continuation byte, a byte that never starts
    one, an overlong form, a surrogate, a sequence cut short) is one U+FFFD, as
    the Unicode standard recommends and as Python's "replace" reads them.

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

private:
    Utf8Text() = delete;
};
