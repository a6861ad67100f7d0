#pragma once

#include "devices/MidiDeviceWatcher.h"

#include <juce_core/juce_core.h>

#include <functional>

/**
    Watches Windows' MIDI devices (WinMM's outputs and inputs) for ones that come
    or go, and calls back once for each change seen. WinMM announces nothing to a
    program without a window of its own, so the watcher reads the device names
    twice a second and compares them with what it read before.

    The calls come on the watcher's own thread, "MIDI Device Watch". Built and
    deleted on one thread; the destructor stops the thread and, once it returns,
    no call is running or will come.
*/
class WinMmDeviceWatcher : public MidiDeviceWatcher,
                          private juce::Thread
{
public:
    explicit WinMmDeviceWatcher (std::function<void()> onDevicesChanged);
    ~WinMmDeviceWatcher() override;

    /** The names of the outputs, then of the inputs, as WinMM lists them now. */
    static juce::StringArray readDeviceNames();

private:
    void run() override;

    const std::function<void()> devicesChanged;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WinMmDeviceWatcher)
};

