// JuceMidiDeviceLayer where the project has no outputs of its own (macOS, or
// the build that asks for JUCE's layer alone): JUCE's outputs, and no word of
// devices that come and go.

#include "devices/JuceMidiDeviceLayer.h"

#include "devices/JuceMidiOutput.h"

#if JUCE_LINUX
 #include "devices/Utf8Text.h"
 #include "devices/linux/AlsaDiagnostics.h"
#endif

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

// JUCE says nothing of why it lists no device; on Linux (this layer alone, the
// build that stands for macOS) JUCE's outputs are ALSA's, which can tell.
juce::String JuceMidiDeviceLayer::whyPlatformHasNoMidi()
{
   #if JUCE_LINUX
    return AlsaDiagnostics::whySequencerUnavailable();
   #else
    return {};
   #endif
}

juce::String JuceMidiDeviceLayer::platformName (const juce::String& juceName)
{
   #if JUCE_LINUX
    return Utf8Text::fromByteCharacters (juceName);
   #else
    return juceName;
   #endif
}

void JuceMidiDeviceLayer::quietenPlatformLibrary()
{
   #if JUCE_LINUX
    AlsaDiagnostics::silenceLibraryErrors();
   #endif
}

std::unique_ptr<MidiDeviceWatcher> MidiDeviceWatcher::make (std::function<void()>)
{
    return nullptr;
}
