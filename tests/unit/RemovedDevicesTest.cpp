#include "devices/RemovedDevices.h"

#include <gtest/gtest.h>

namespace
{
    // Two interfaces of one USB MIDI function (its audio and its MIDI class), as
    // Windows names them, and another device of the same kind.
    const juce::String pedalMidi  = "\\\\?\\USB#VID_1209&PID_5A11&MI_01#7&2b1c0f3&0&0001#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\global";
    const juce::String pedalAudio = "\\\\?\\usb#vid_1209&pid_5a11&mi_01#7&2b1c0f3&0&0001#{65e8773d-8f56-11d0-a3b9-00a0c9223196}";
    const juce::String otherPedal = "\\\\?\\USB#VID_1209&PID_5A11&MI_01#7&31d07a2&0&0001#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\global";
}

// Whether an output opened before a removal is told that its device went: by
// any interface of the same device instance, whatever its case, and only for
// removals after its mark.
TEST (RemovedDevices, AnOutputLearnsOfItsOwnDevicesRemovalOnly)
{
    struct Case
    {
        const char* what;
        juce::String removed;       // announced after the output's mark
        juce::String identifier;    // the open output's
        bool dead;
    };

    const Case cases[] = {
        { "its own interface",                       pedalMidi,  pedalMidi,  true },
        { "another interface of it, in lower case",  pedalAudio, pedalMidi,  true },
        { "as the kernel's own path spells it",      "\\??\\" + pedalAudio.substring (4), pedalMidi, true },
        { "another device of the same kind",         otherPedal, pedalMidi,  false },
        { "an identifier that is a name",            pedalMidi,  "Veltrava", false },
        { "a removal with no interface path",        "Veltrava", "Veltrava", false },
        { "a path without an interface class",       "\\\\?\\USB#VID_1209", "\\\\?\\USB#VID_1209", false },
    };

    for (const auto& c : cases)
    {
        RemovedDevices removed;
        const auto markAtOpen = removed.mark();
        removed.recordRemoval (c.removed);
        EXPECT_EQ (removed.removedSince (c.identifier, markAtOpen), c.dead) << c.what;
    }
}

TEST (RemovedDevices, ARemovalBeforeTheOpenDoesNotCount)
{
    RemovedDevices removed;
    removed.recordRemoval (pedalMidi);

    // The pedal came back and was opened again: only a later removal kills it.
    const auto markAtReopen = removed.mark();
    EXPECT_FALSE (removed.removedSince (pedalMidi, markAtReopen));

    removed.recordRemoval (otherPedal);
    EXPECT_FALSE (removed.removedSince (pedalMidi, markAtReopen));

    removed.recordRemoval (pedalAudio);
    EXPECT_TRUE (removed.removedSince (pedalMidi, markAtReopen));
}
