#include "transfer/devices/linux/AlsaRawMidiPort.h"

#include <gtest/gtest.h>

#include <optional>

// Which sequencer ports are the bridge's to a raw MIDI output, and which device.
TEST (AlsaRawMidiPort, OnlyTheBridgesPortsToARawOutputMapToIt)
{
    using Port = AlsaRawMidiPort::SequencerPort;
    using Raw = AlsaRawMidiPort::RawOutput;

    // Card 1: device 0 "Pedal" with one output subdevice "Pedal MIDI 1";
    // device 1 "Dual" with two unnamed output subdevices.
    const AlsaRawMidiPort::RawOutputLookup card = [] (int c, int device, int subdevice) -> std::optional<Raw>
    {
        if (c != 1)
            return std::nullopt;

        if (device == 0 && subdevice == 0)
            return Raw { 1, "Pedal", "Pedal MIDI 1" };

        if (device == 1)
            return Raw { 2, "Dual", "" };

        return std::nullopt;
    };

    struct Case { const char* what; Port port; const char* expected; };

    const Case cases[] = {
        { "the pedal's port",                    { true, 1, 0, true, "Pedal MIDI 1" },   "hw:1,0,0" },
        { "second device, second subdevice",     { true, 1, 33, true, "Dual-1" },        "hw:1,1,1" },
        { "second device, named after it",       { true, 1, 32, true, "Dual" },          "hw:1,1,0" },
        { "a subdevice the device lacks",        { true, 1, 34, true, "Dual-2" },        "" },
        { "a name that is not the subdevice's",  { true, 1, 0, true, "Something else" }, "" },
        { "a program's port",                    { false, -1, 0, false, "Pedal MIDI 1" }, "" },
        { "Midi Through (kernel, no card)",      { true, -1, 0, false, "Midi Through Port-0" }, "" },
        { "a virtual raw MIDI port (software)",  { true, 1, 0, false, "Pedal MIDI 1" },  "" },
        { "a card with no raw output there",     { true, 2, 0, true, "Pedal MIDI 1" },   "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (AlsaRawMidiPort::rawDeviceFor (c.port, card), juce::String (c.expected));
    }
}
