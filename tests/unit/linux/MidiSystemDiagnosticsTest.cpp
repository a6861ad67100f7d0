#include "devices/JuceMidiDeviceLayer.h"
#include "devices/MidiSystemDiagnostics.h"
#include "devices/linux/AlsaDiagnostics.h"

#include <gtest/gtest.h>

// JUCE's devices on Linux are ALSA's: the layer says why its lists are empty
// in alsa-lib's terms, whether its outputs are the project's own or JUCE's
// (the build that stands for macOS). Where the sequencer does not open, as
// on a machine with no sound, the words are not empty.
TEST (MidiSystemDiagnostics, TheLayerTellsWhyAlsaCannotBeReachedWhicheverOutputsItUses)
{
    const auto alsaSays = AlsaDiagnostics::whySequencerUnavailable();

    if (! juce::File (AlsaDiagnostics::sequencerDevice).exists())
    {
        EXPECT_TRUE (alsaSays.isNotEmpty());
    }

    EXPECT_EQ (MidiSystemDiagnostics::whyUnavailable(), alsaSays);

    JuceMidiDeviceLayer layer;
    EXPECT_EQ (layer.whyNoMidi(), alsaSays);
}
