#pragma once

#include "devices/MidiDeviceWatcher.h"
#include "devices/RemovedDevices.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/**
    Watches Windows' MIDI devices (WinMM's outputs and inputs) for ones that come
    or go, and calls back for each change seen.

    Two ways, as a device may come and go faster than one of them sees:
    - a hidden window of the watcher's own takes Windows' device announcements
      (WM_DEVICECHANGE: arrivals, removals, and the broadcast that the device
      tree changed). Each calls back at once, and again half a second later,
      when the system's lists have caught up; a removal is also recorded in
      removedDevices(), so that an output opened before it knows its device
      went even when the same device is back under the same identifier;
    - the device names are read twice a second and compared with what was read
      before, for the announcements a system or driver does not make.

    The calls come on the watcher's own thread, "MIDI Device Watch", which also
    owns the window. Built and deleted on one thread; the constructor returns
    once the window listens, and once the destructor returns no call is running
    or will come.
*/
class WinMmDeviceWatcher : public MidiDeviceWatcher,
                          private juce::Thread
{
public:
    explicit WinMmDeviceWatcher (std::function<void()> onDevicesChanged);
    ~WinMmDeviceWatcher() override;

    /** The names of the outputs, then of the inputs, as WinMM lists them now. */
    static juce::StringArray readDeviceNames();

    /** The removals announced to any watcher of this process. */
    static RemovedDevices& removedDevices();

    /** The title of the watcher's hidden window. */
    static constexpr const wchar_t* windowTitle = L"Veltrava MIDI Device Watch";

private:
    void run() override;

    const std::function<void()> devicesChanged;
    juce::WaitableEvent listening;              // set by the thread once its window exists (or could not)
    std::atomic<void*> window { nullptr };      // HWND, the thread's own; read by the destructor to wake it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WinMmDeviceWatcher)
};
