// Linux's part of JuceMidiDeviceLayer: the ALSA outputs and the sequencer's
// announcements.

#include "devices/JuceMidiDeviceLayer.h"

#include "devices/RawMidiOutput.h"
#include "devices/linux/AlsaAnnounceWatcher.h"
#include "devices/linux/AlsaDiagnostics.h"
#include "devices/linux/AlsaRawMidiPort.h"
#include "devices/linux/AlsaSequencerOutput.h"
#include "devices/linux/UsbPortPath.h"

std::unique_ptr<MidiDeviceLayer::Output> JuceMidiDeviceLayer::openPlatformOutput (const juce::String& identifier,
                                                                                  OpenFailure* whyNot)
{
    // A device's own port: through its raw MIDI device, which waits for room
    // where the sequencer's bridge would cut or drop a message, or not at all.
    const auto route = AlsaRawMidiPort::routeForSequencerPort (identifier);

    switch (route.through)
    {
        case AlsaRawMidiPort::Route::Through::sequencer:
            return AlsaSequencerOutput::open (identifier);

        case AlsaRawMidiPort::Route::Through::rawDevice:
            if (auto port = AlsaRawMidiPort::open (route.rawDevice, whyNot))
                return std::make_unique<RawMidiOutput> (std::move (port),
                                                        std::chrono::milliseconds (txStallLimitMs));

            if (whyNot != nullptr && *whyNot != OpenFailure::inUse)
                *whyNot = OpenFailure::noRawDevice;

            return nullptr;

        case AlsaRawMidiPort::Route::Through::gone:
            return nullptr;     // unavailable, as the layer's open has set it

        case AlsaRawMidiPort::Route::Through::nothing:
            break;
    }

    if (whyNot != nullptr)
        *whyNot = OpenFailure::noRawDevice;

    return nullptr;
}

bool JuceMidiDeviceLayer::isPlatformHardwareOutput (const juce::String& identifier)
{
    return AlsaRawMidiPort::isDevicePort (identifier);
}

juce::String JuceMidiDeviceLayer::platformUsbPortOf (const juce::String& identifier)
{
    return UsbPortPath::ofCard (AlsaRawMidiPort::deviceCardOf (identifier));
}

juce::String JuceMidiDeviceLayer::whyPlatformHasNoMidi()
{
    return AlsaDiagnostics::whySequencerUnavailable();
}

void JuceMidiDeviceLayer::quietenPlatformLibrary()
{
    AlsaDiagnostics::silenceLibraryErrors();
}

std::unique_ptr<MidiDeviceWatcher> MidiDeviceWatcher::make (std::function<void()> onDevicesChanged)
{
    return std::make_unique<AlsaAnnounceWatcher> (std::move (onDevicesChanged));
}
