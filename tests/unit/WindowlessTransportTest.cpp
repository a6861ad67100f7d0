#include "transfer/WindowlessTransport.h"

#include "support/FakeMidiDeviceLayer.h"
#include "support/MemoryImage.h"

#include <gtest/gtest.h>

// --output TEXT: the identifier that equals it, or every name that holds it,
// ignoring case; numbered as --list-outputs numbers them.
TEST (WindowlessTransport, AnOutputIsFoundByItsIdentifierOrAPartOfItsName)
{
    juce::Array<juce::MidiDeviceInfo> outputs;
    outputs.add ({ "Midi Through Port-0", "14:0" });
    outputs.add ({ "Veltrava MIDI 1", "24:0" });
    outputs.add ({ "Veltrava MIDI 1", "28:0" });
    outputs.add ({ "Desk 24:0 port", "32:0" });
    const struct { const char* text; juce::Array<int> numbers; } table[] = {
        { "veltrava",       { 2, 3 } },
        { "THROUGH",        { 1 } },
        { "28:0",           { 3 } },
        { "24:0",           { 2 } },        // the identifier wins over a name that holds it
        { "synth",          {} },
        { "",               {} },
    };

    for (auto& row : table)
        EXPECT_EQ (WindowlessTransport::outputsMatching (outputs, row.text), row.numbers) << row.text;
}

TEST (WindowlessTransport, SendsThroughTheNumberedOutputAndTellsARefusal)
{
    FakeMidiDeviceLayer devices;        // outlives the transport
    devices.setOutputs ({ "Synth", "Pedal" });
    devices.setOutputInUse ("Synth", true);

    WindowlessTransport transport (&devices);
    EXPECT_FALSE (transport.IsConnected());
    EXPECT_EQ (transport.Tx ("\xF0\x01\xF7", 3), txNoOutput);

    juce::String refused;
    transport.onOutputRefused = [&refused] (InterfaceBaseClass::Refusal why, const juce::String& name)
    {
        EXPECT_EQ (why, InterfaceBaseClass::Refusal::inUse);
        refused = name;
    };

    transport.setOutputDevice (1);
    EXPECT_FALSE (transport.IsConnected());
    EXPECT_EQ (refused, "Synth");
    EXPECT_EQ (transport.getLastRefusal(), InterfaceBaseClass::Refusal::inUse);

    transport.setOutputDevice (2);
    ASSERT_TRUE (transport.IsConnected());
    EXPECT_EQ (transport.getChosenOutput().name, "Pedal");
    EXPECT_EQ (transport.getLastRefusal(), InterfaceBaseClass::Refusal::none);

    const auto message = MemoryImage::makeMessage (40);
    EXPECT_EQ (transport.Tx (message.data(), message.size()), txSent);
    EXPECT_EQ (transport.Flush(), txSent);
    EXPECT_EQ (devices.getSent ("Pedal"), std::vector<std::vector<uint8_t>> { message });

    transport.setOutputDevice (3);      // past the end: none
    EXPECT_FALSE (transport.IsConnected());
    EXPECT_FALSE (devices.isOutputOpen ("Pedal"));
}
