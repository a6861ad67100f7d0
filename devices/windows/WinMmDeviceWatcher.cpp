#include "devices/windows/WinMmDeviceWatcher.h"

#include <windows.h>
#include <mmsystem.h>

namespace
{
    constexpr int pollIntervalMs = 500;
}

WinMmDeviceWatcher::WinMmDeviceWatcher (std::function<void()> onDevicesChanged)
    : juce::Thread ("MIDI Device Watch"),
      devicesChanged (std::move (onDevicesChanged))
{
    startThread();
}

WinMmDeviceWatcher::~WinMmDeviceWatcher()
{
    // The thread waits on its own event between reads: this wakes it at once.
    stopThread (2000);
}

juce::StringArray WinMmDeviceWatcher::readDeviceNames()
{
    juce::StringArray names;

    for (UINT i = 0, n = ::midiOutGetNumDevs(); i < n; ++i)
    {
        MIDIOUTCAPSW caps {};
        names.add (::midiOutGetDevCapsW (i, &caps, sizeof (caps)) == MMSYSERR_NOERROR
                     ? "out:" + juce::String (caps.szPname) : "out:?");
    }

    for (UINT i = 0, n = ::midiInGetNumDevs(); i < n; ++i)
    {
        MIDIINCAPSW caps {};
        names.add (::midiInGetDevCapsW (i, &caps, sizeof (caps)) == MMSYSERR_NOERROR
                     ? "in:" + juce::String (caps.szPname) : "in:?");
    }

    return names;
}

void WinMmDeviceWatcher::run()
{
    auto seen = readDeviceNames();

    while (! threadShouldExit())
    {
        if (wait (pollIntervalMs) && threadShouldExit())
            break;

        auto now = readDeviceNames();

        if (now != seen)
        {
            seen = std::move (now);
            devicesChanged();
        }
    }
}
