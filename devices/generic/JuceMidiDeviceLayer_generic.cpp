// JuceMidiDeviceLayer where the project has no outputs of its own (macOS, or
// the build that asks for JUCE's layer alone): JUCE's outputs, and no word of
// devices that come and go.

#include "devices/JuceMidiDeviceLayer.h"

#include "devices/JuceMidiOutput.h"
#include "devices/MidiSystemDiagnostics.h"

std::unique_ptr<MidiDeviceLayer::Output> JuceMidiDeviceLayer::openPlatformOutput (const juce::String& identifier,
                                                                                  OpenFailure*)
{
    if (auto device = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<JuceMidiOutput> (std::move (device));

    return nullptr;
}

bool JuceMidiDeviceLayer::isPlatformHardwareOutput (const juce::String&)
{
    // JUCE's lists say nothing of what a device is.
    return false;
}

// Nor of where a device is plugged in.
juce::String JuceMidiDeviceLayer::platformUsbPortOf (const juce::String&)
{
    return {};
}

// JUCE says nothing of why it lists no device; the library beneath it may (on
// Linux, where this layer stands for macOS, ALSA's).
juce::String JuceMidiDeviceLayer::whyPlatformHasNoMidi()
{
    return MidiSystemDiagnostics::whyUnavailable();
}

void JuceMidiDeviceLayer::quietenPlatformLibrary()
{
    MidiSystemDiagnostics::quietenLibrary();
}

std::unique_ptr<MidiDeviceWatcher> MidiDeviceWatcher::make (std::function<void()>)
{
    return nullptr;
}
