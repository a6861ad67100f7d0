#pragma once

#include <juce_core/juce_core.h>

/**
    What alsa-lib says, in the program's words.

    alsa-lib writes each error it meets to standard error by default, as
    "ALSA lib seq_hw.c:466:(snd_seq_hw_open) open /dev/snd/seq failed: ...",
    also for an open the program expects to fail and handles (a pedal's device
    that refuses its user for a moment, a sequencer that is not there). Those
    lines are silenced once; the program says what matters itself, once, with
    whySequencerUnavailable().

    Any thread.
*/
class AlsaDiagnostics
{
public:
    /** Installs alsa-lib's error handler that prints nothing. Idempotent. */
    static void silenceLibraryErrors();

    /** Empty when the ALSA sequencer opens; otherwise why it does not, in words
        a user can act on: the sequencer's device that is missing (and the
        kernel module that makes it), or that this user may not open it (and
        the group that may). */
    static juce::String whySequencerUnavailable();

    /** The same words from the facts: the error the open gave (a negative
        errno, as alsa-lib returns it), whether /dev/snd and the sequencer's
        device exist, and the name of the group that owns the device (empty
        when unknown). */
    static juce::String describeSequencerFailure (int openError, bool soundDevicesExist, bool sequencerExists,
                                                  const juce::String& ownerGroup);

    static constexpr const char* sequencerDevice = "/dev/snd/seq";

private:
    AlsaDiagnostics() = delete;
};
