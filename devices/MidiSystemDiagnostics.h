#pragma once

#include <juce_core/juce_core.h>

/**
    What the system's MIDI library behind JUCE can say of itself, whichever
    outputs the device layer uses: why it cannot be reached, and keeping its
    own error lines off standard error.

    Each platform has its own (devices/linux: ALSA's; devices/generic: nothing
    to say), in MidiSystemDiagnostics_<platform>.cpp, which the build chooses.

    Any thread.
*/
class MidiSystemDiagnostics
{
public:
    /** Empty when the system's MIDI can be reached, or where the system cannot
        tell; otherwise why not, in words a user can act on. */
    static juce::String whyUnavailable();

    /** Keeps the system's MIDI library from writing its own error lines to
        standard error. Idempotent. */
    static void quietenLibrary();

private:
    MidiSystemDiagnostics() = delete;
};
