// Windows' part of JuceMidiDeviceLayer: WinMM's outputs, and its device list
// read now and then.

#include "devices/JuceMidiDeviceLayer.h"

#include "devices/windows/WinMmDeviceWatcher.h"
#include "devices/windows/WinMmMidiOutput.h"

std::unique_ptr<MidiDeviceLayer::Output> JuceMidiDeviceLayer::openPlatformOutput (const juce::String& identifier,
                                                                                  OpenFailure* whyNot)
{
    return WinMmMidiOutput::open (identifier, whyNot);
}

bool JuceMidiDeviceLayer::isPlatformHardwareOutput (const juce::String& identifier)
{
    return WinMmMidiOutput::isHardwarePort (identifier);
}

// WinMM tells nothing of where a device is plugged in.
juce::String JuceMidiDeviceLayer::platformUsbPortOf (const juce::String&)
{
    return {};
}

juce::String JuceMidiDeviceLayer::whyPlatformHasNoMidi()
{
    // WinMM has nothing to open before its lists: an empty one is all it tells.
    return {};
}

void JuceMidiDeviceLayer::quietenPlatformLibrary() {}

std::unique_ptr<MidiDeviceWatcher> MidiDeviceWatcher::make (std::function<void()> onDevicesChanged)
{
    return std::make_unique<WinMmDeviceWatcher> (std::move (onDevicesChanged));
}
