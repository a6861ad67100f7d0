// MidiSystemDiagnostics where the system's MIDI library tells nothing of
// itself (macOS, Windows): JUCE lists what it finds, and an empty list is all
// there is to say.

#include "devices/MidiSystemDiagnostics.h"

juce::String MidiSystemDiagnostics::whyUnavailable()
{
    return {};
}

void MidiSystemDiagnostics::quietenLibrary() {}
