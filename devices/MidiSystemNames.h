#pragma once

#include <juce_core/juce_core.h>

/**
    The names of the MIDI devices as the system's library behind JUCE gives
    them, made into text: on Linux ALSA gives a name as bytes, which JUCE
    reads one byte a character; they are decoded as UTF-8 (Utf8Text's rule,
    a stretch that is not UTF-8 becoming U+FFFD), so that the terminal, the
    window and --output's matching see one name. Elsewhere JUCE's text is
    the name.

    Each platform has its own (devices/linux, devices/generic), in
    MidiSystemNames_<platform>.cpp, which the build chooses.

    Any thread.
*/
class MidiSystemNames
{
public:
    static juce::String fromLibrary (const juce::String& juceName);

private:
    MidiSystemNames() = delete;
};
