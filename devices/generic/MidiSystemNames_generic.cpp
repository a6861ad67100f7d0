/*
 * Hands JUCE's device name back unchanged, with no decoding step.
 */
#include "devices/MidiSystemNames.h"

juce::String MidiSystemNames::fromLibrary (const juce::String& juceName)
{
    return juceName;
}
