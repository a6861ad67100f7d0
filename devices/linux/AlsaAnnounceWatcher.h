#pragma once

#include "devices/MidiDeviceWatcher.h"

#include <juce_core/juce_core.h>

#include <functional>

/**
    Listens to the ALSA sequencer's announcements (its System:Announce port,
    client 0 port 1), which report every client and port that starts, changes or
    exits, and calls back once for each batch that has a port in it.

    The calls come on the watcher's own thread, "MIDI Device Watch". Built and
    deleted on one thread; the destructor stops the thread (within about 100 ms)
    and, once it returns, no call is running or will come. Without a sequencer
    the thread is not started and nothing is ever reported.
*/
class AlsaAnnounceWatcher : public MidiDeviceWatcher,
                           private juce::Thread
{
public:
    explicit AlsaAnnounceWatcher (std::function<void()> onDevicesChanged);
    ~AlsaAnnounceWatcher() override;

    /** True when it is connected to the announcements. */
    bool isWatching() const noexcept    { return handle != nullptr; }

private:
    void run() override;

    const std::function<void()> devicesChanged;
    struct _snd_seq* handle = nullptr;      // owned; used only by the thread once it runs

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaAnnounceWatcher)
};

