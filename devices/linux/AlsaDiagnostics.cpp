/*
 * Finds out why the ALSA sequencer is unavailable by trying to open it. When that fails, it
 * gathers facts about the device node and its group, and a separate function turns them into words
 * without querying the system's devices itself. Silencing alsa-lib's messages is independent of
 * both.
 */
#include "devices/linux/AlsaDiagnostics.h"

#include <alsa/asoundlib.h>

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace
{
    void ignoreError (const char*, int, const char*, int, const char*, ...) {}
}

void AlsaDiagnostics::silenceLibraryErrors()
{
    snd_lib_error_set_handler (&ignoreError);
}

juce::String AlsaDiagnostics::describeSequencerFailure (int openError, bool soundDevicesExist, bool sequencerExists,
                                                        const juce::String& ownerGroup)
{
    const juce::String device (sequencerDevice);
    // Accepts either sign, so -13 and 13 both match EACCES on Linux in the comparisons below.
    const int error = openError < 0 ? -openError : openError;

    // Tested first: without /dev/snd the sequencer's node is missing too, and loading snd-seq
    // alone would be the wrong advice.
    if (! soundDevicesExist)
        return "this system has no sound devices (/dev/snd is missing); its kernel has no sound support, "
               "or its sound modules are not loaded";

    if (! sequencerExists || error == ENOENT || error == ENODEV || error == ENXIO)
        return "the ALSA sequencer's device " + device + " is missing; load its kernel module with "
               "\"sudo modprobe snd-seq\" (and add snd-seq to /etc/modules to keep it loaded)";

    if (error == EACCES || error == EPERM)
    {
        const auto group = ownerGroup.isNotEmpty() ? ownerGroup : juce::String ("audio");
        return "this user may not open the ALSA sequencer's device " + device + "; add the user to the group \""
               + group + "\" (\"sudo usermod -aG " + group + " $USER\", then log in again)";
    }

    return "the ALSA sequencer's device " + device + " could not be opened (" + juce::String (snd_strerror (-error)) + ")";
}

juce::String AlsaDiagnostics::whySequencerUnavailable()
{
    snd_seq_t* seq = nullptr;
    const int result = snd_seq_open (&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK);

    if (result >= 0 && seq != nullptr)
    {
        snd_seq_close (seq);
        return {};
    }

    struct stat node {};
    const bool sequencerExists = ::stat (sequencerDevice, &node) == 0;
    juce::String group;

    if (sequencerExists)
    {
        struct group entry {};
        struct group* found = nullptr;
        char buffer[4096];

        // The name lives in buffer, so it is copied out before the block ends. An unknown group
        // leaves the string empty, and the message then names audio.
        if (::getgrgid_r (node.st_gid, &entry, buffer, sizeof (buffer), &found) == 0 && found != nullptr)
            group = found->gr_name;
    }

    // An open that returns success without a handle has no error code of its own, so -EIO takes
    // its place.
    return describeSequencerFailure (result < 0 ? result : -EIO, juce::File ("/dev/snd").isDirectory(),
                                     sequencerExists, group);
}
