// Linux's part of MidiSystemDiagnostics: JUCE's devices are ALSA's, and
// alsa-lib can tell why its sequencer does not open.

#include "devices/MidiSystemDiagnostics.h"

#include "devices/linux/AlsaDiagnostics.h"

juce::String MidiSystemDiagnostics::whyUnavailable()
{
    return AlsaDiagnostics::whySequencerUnavailable();
}

void MidiSystemDiagnostics::quietenLibrary()
{
    AlsaDiagnostics::silenceLibraryErrors();
}
