#pragma once

#include <functional>
#include <memory>

/**
    Watches the system's MIDI devices and calls back, on a thread of its own,
    when some may have come or gone. Built and deleted on one thread; once the
    destructor returns no call is running or will come.

    Each platform has its own (devices/linux, devices/windows); make() is defined
    in the platform's file that the build chooses, and gives nullptr where the
    platform reports nothing.
*/
class MidiDeviceWatcher
{
public:
    virtual ~MidiDeviceWatcher() = default;

    static std::unique_ptr<MidiDeviceWatcher> make (std::function<void()> onDevicesChanged);
};
