/*
 * Passes JUCE's device names through Utf8Text's byte-character conversion on Linux.
 */
#include "devices/MidiSystemNames.h"

#include "devices/Utf8Text.h"

juce::String MidiSystemNames::fromLibrary (const juce::String& juceName)
{
    return Utf8Text::fromByteCharacters (juceName);
}
