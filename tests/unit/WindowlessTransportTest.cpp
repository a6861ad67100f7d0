/*
 * Takes one transport over a fake device layer through four states in turn: nothing chosen, a
 * refused output, an open one, then a number beyond the list. Each step starts from what the last
 * one left.
 */
#include "transfer/WindowlessTransport.h"

#include "support/FakeMidiDeviceLayer.h"
#include "support/MemoryImage.h"

#include <gtest/gtest.h>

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

    // Numbers count from 1, so this picks "Synth", marked in use above; the callback must have run
    // before the call returns, as the checks follow directly.
    transport.setOutputDevice (1);
    EXPECT_FALSE (transport.IsConnected());
    EXPECT_EQ (refused, "Synth");
    EXPECT_EQ (transport.getLastRefusal(), InterfaceBaseClass::Refusal::inUse);

    transport.setOutputDevice (2);
    ASSERT_TRUE (transport.IsConnected());
    EXPECT_EQ (transport.getChosenOutput().name, "Pedal");
    // The successful open must clear the earlier inUse.
    EXPECT_EQ (transport.getLastRefusal(), InterfaceBaseClass::Refusal::none);

    const auto message = MemoryImage::makeMessage (40);
    EXPECT_EQ (transport.Tx (message.data(), message.size()), txSent);
    EXPECT_EQ (transport.Flush(), txSent);
    // Expects a list of exactly one message, so a split or repeated send fails too.
    EXPECT_EQ (devices.getSent ("Pedal"), std::vector<std::vector<uint8_t>> { message });

    transport.setOutputDevice (3);      // past the end: none
    EXPECT_FALSE (transport.IsConnected());
    EXPECT_FALSE (devices.isOutputOpen ("Pedal"));
}
