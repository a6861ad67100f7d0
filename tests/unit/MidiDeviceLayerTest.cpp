/*
 * Checks which layer MidiDeviceLayer::getCurrent returns while scoped installs are nested, and
 * that JUCE's own layer returns null for an unknown identifier.
 */
#include "support/FakeMidiDeviceLayer.h"
#include "support/ScopedMidiDeviceLayer.h"
#include "devices/JuceMidiDeviceLayer.h"

#include <gtest/gtest.h>

namespace
{
    struct NoCallback : juce::MidiInputCallback
    {
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}
    };
}

TEST (MidiDeviceLayer, ScopedLayersInstallAndRestoreInTurn)
{
    // A dynamic_cast of a pointer gives null for another type, so this tests which kind of layer
    // is current.
    EXPECT_NE (dynamic_cast<JuceMidiDeviceLayer*> (&MidiDeviceLayer::getCurrent()), nullptr)
        << "JUCE's devices unless a test installed others";

    // Both layers are declared outside the blocks because they are installed by address and must
    // outlive the scopes that install them.
    FakeMidiDeviceLayer outer, inner;

    {
        const ScopedMidiDeviceLayer installOuter (outer);
        EXPECT_EQ (&MidiDeviceLayer::getCurrent(), &outer);

        {
            const ScopedMidiDeviceLayer installInner (inner);
            EXPECT_EQ (&MidiDeviceLayer::getCurrent(), &inner);
        }

        // The inner scope puts back the layer it replaced, not the default one, so scopes must end
        // in the reverse order of their making.
        EXPECT_EQ (&MidiDeviceLayer::getCurrent(), &outer);
    }

    EXPECT_NE (dynamic_cast<JuceMidiDeviceLayer*> (&MidiDeviceLayer::getCurrent()), nullptr);
}

TEST (MidiDeviceLayer, JuceLayerOpensNothingForAnIdentifierNoDeviceHas)
{
    JuceMidiDeviceLayer layer;
    NoCallback callback;

    // The identifiers are an empty one, a word and one made of numbers, and none may fall back to
    // some default device.
    for (const juce::String identifier : { "", "no-such-device", "9999-9999" })
    {
        SCOPED_TRACE (identifier);
        EXPECT_EQ (layer.openOutput (identifier, nullptr), nullptr);
        EXPECT_EQ (layer.openInput (identifier, &callback), nullptr);
    }

    // Whatever the system lists (nothing where it has no MIDI) can be told apart.
    for (const auto& devices : { layer.getOutputs(), layer.getInputs() })
        for (const auto& d : devices)
            EXPECT_TRUE (d.identifier.isNotEmpty()) << d.name;
}
