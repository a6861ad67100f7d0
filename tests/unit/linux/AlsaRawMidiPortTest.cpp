#include "devices/linux/AlsaRawMidiPort.h"

#include <gtest/gtest.h>

#include <optional>

// How each kind of sequencer port is written: a device's own port through its
// raw MIDI device, under every name the kernel gives the bridge's ports, or not
// at all when that device cannot be found; everything else through the
// sequencer.
TEST (AlsaRawMidiPort, ADevicesPortGoesThroughItsRawDeviceOrNowhere)
{
    using Port = AlsaRawMidiPort::SequencerPort;
    using Raw = AlsaRawMidiPort::RawOutput;
    using Through = AlsaRawMidiPort::Route::Through;

    // Card 1: device 0 "Pedal" with one output subdevice "Pedal MIDI 1";
    // device 1 "Dual" with two unnamed output subdevices. Card 3: device 0 and
    // device 2 with no names at all (one and two subdevices). Card 4: a card
    // that cannot be asked (its control device fails to open, say).
    const AlsaRawMidiPort::RawOutputLookup cards = [] (int c, int device, int subdevice) -> std::optional<Raw>
    {
        if (c == 1 && device == 0 && subdevice == 0)
            return Raw { 1, "Pedal", "Pedal MIDI 1" };

        if (c == 1 && device == 1)
            return Raw { 2, "Dual", "" };

        if (c == 3 && device == 0)
            return Raw { 1, "", "" };

        if (c == 3 && device == 2)
            return Raw { 2, "", "" };

        return std::nullopt;
    };

    struct Case { const char* what; Port port; Through through; const char* rawDevice; };

    const Case cases[] = {
        { "the pedal's port",                    { true, 1, 0, true, "Pedal MIDI 1" },      Through::rawDevice, "hw:1,0,0" },
        { "second device, second subdevice",     { true, 1, 33, true, "Dual-1" },           Through::rawDevice, "hw:1,1,1" },
        { "second device, named after it",       { true, 1, 32, true, "Dual" },             Through::rawDevice, "hw:1,1,0" },
        { "no names: the last-resort name",      { true, 3, 0, true, "MIDI 3-0" },          Through::rawDevice, "hw:3,0,0" },
        { "no names, several subdevices",        { true, 3, 65, true, "MIDI 3-2-1" },       Through::rawDevice, "hw:3,2,1" },
        { "no names, the single-port form",      { true, 3, 64, true, "MIDI 3-2" },         Through::rawDevice, "hw:3,2,0" },
        { "a subdevice the device lacks",        { true, 1, 34, true, "Dual-2" },           Through::nothing,   "" },
        { "a name that is not the subdevice's",  { true, 1, 0, true, "Something else" },    Through::nothing,   "" },
        { "a last-resort name of another card",  { true, 3, 0, true, "MIDI 1-0" },          Through::nothing,   "" },
        { "a card with no raw output there",     { true, 2, 0, true, "Pedal MIDI 1" },      Through::nothing,   "" },
        { "a card that cannot be asked",         { true, 4, 0, true, "MIDI 4-0" },          Through::nothing,   "" },
        { "a hardware port reporting no card",   { true, -1, 0, true, "Pedal MIDI 1" },     Through::nothing,   "" },
        { "a program's port",                    { false, -1, 0, false, "Pedal MIDI 1" },   Through::sequencer, "" },
        { "Midi Through (kernel, no card)",      { true, -1, 0, false, "Midi Through Port-0" }, Through::sequencer, "" },
        { "a virtual raw MIDI port (software)",  { true, 1, 0, false, "Pedal MIDI 1" },     Through::sequencer, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto route = AlsaRawMidiPort::routeFor (c.port, cards);
        EXPECT_EQ (route.through, c.through);
        EXPECT_EQ (route.rawDevice, juce::String (c.rawDevice));
    }

    // With no lookup at all, a device's port still never goes to the sequencer.
    EXPECT_EQ (AlsaRawMidiPort::routeFor ({ true, 1, 0, true, "Pedal MIDI 1" }, nullptr).through, Through::nothing);
}
