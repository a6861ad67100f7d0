#include "devices/MidiSystemNames.h"

#include <gtest/gtest.h>

// JUCE reads an ALSA port's name byte by byte, one character each: the name
// is what those bytes spell in UTF-8, its bad bytes replaced.
TEST (MidiSystemNames, AnAlsaNameIsReadAsUtf8)
{
    const auto juceRead = [] (const char* bytes)
    {
        juce::String text;

        for (auto* b = reinterpret_cast<const unsigned char*> (bytes); *b != 0; ++b)
            text << juce::String::charToString ((juce::juce_wchar) *b);

        return text;
    };

    EXPECT_EQ (MidiSystemNames::fromLibrary (juceRead ("Veltrava Pedal MIDI 1")), "Veltrava Pedal MIDI 1");
    EXPECT_EQ (MidiSystemNames::fromLibrary (juceRead ("P\xc3\xa9" "dal")), juce::String (juce::CharPointer_UTF8 ("P\xc3\xa9" "dal")));
    EXPECT_EQ (MidiSystemNames::fromLibrary (juceRead ("P\xe9" "dal\x1b")),
               juce::String (juce::CharPointer_UTF8 ("P\xef\xbf\xbd" "dal\x1b")));
}
