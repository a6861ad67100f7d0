#include "devices/linux/AlsaDiagnostics.h"

#include <gtest/gtest.h>

#include <cerrno>

// What the user is told when the sequencer does not open: the one thing to do
// about it, from what the system shows.
TEST (AlsaDiagnostics, TheSequencersFailureInWordsAUserCanActOn)
{
    struct Case { int error; bool sound; bool sequencer; const char* group; juce::StringArray says; };

    const Case cases[] = {
        { -ENOENT, false, false, "",      { "no sound devices (/dev/snd is missing)", "no sound support" } },
        { -ENOENT, true,  false, "",      { "/dev/snd/seq is missing", "sudo modprobe snd-seq", "/etc/modules" } },
        { -ENODEV, true,  true,  "audio", { "/dev/snd/seq is missing", "sudo modprobe snd-seq" } },
        { -EACCES, true,  true,  "audio", { "this user may not open the ALSA sequencer's device /dev/snd/seq",
                                            "group \"audio\"", "sudo usermod -aG audio $USER", "log in again" } },
        { -EPERM,  true,  true,  "midi",  { "group \"midi\"", "sudo usermod -aG midi $USER" } },
        { -EACCES, true,  true,  "",      { "group \"audio\"" } },
        { -EBUSY,  true,  true,  "audio", { "/dev/snd/seq could not be opened (" } },
    };

    for (const auto& c : cases)
    {
        const auto text = AlsaDiagnostics::describeSequencerFailure (c.error, c.sound, c.sequencer, c.group);
        SCOPED_TRACE (text);

        for (const auto& part : c.says)
            EXPECT_TRUE (text.contains (part)) << part;

        // A part of "There is no MIDI output: ...": no sentence of its own.
        EXPECT_FALSE (text.endsWithChar ('.'));
    }
}
