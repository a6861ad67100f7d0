// Linux's part of JuceMidiDeviceLayer: the ALSA outputs and the sequencer's
// announcements.

#include "transfer/devices/JuceMidiDeviceLayer.h"

#include "transfer/InterfaceBaseClass.h"
#include "transfer/devices/RawMidiOutput.h"
#include "transfer/devices/linux/AlsaAnnounceWatcher.h"
#include "transfer/devices/linux/AlsaRawMidiPort.h"
#include "transfer/devices/linux/AlsaSequencerOutput.h"

std::unique_ptr<MidiDeviceLayer::Output> JuceMidiDeviceLayer::openPlatformOutput (const juce::String& identifier,
                                                                                  OpenFailure* whyNot)
{
    // A device's own port: through its raw MIDI device, which waits for room
    // where the sequencer's bridge would cut or drop a message.
    if (const auto rawDevice = AlsaRawMidiPort::rawDeviceForSequencerPort (identifier); rawDevice.isNotEmpty())
    {
        if (auto port = AlsaRawMidiPort::open (rawDevice, whyNot))
            return std::make_unique<RawMidiOutput> (std::move (port),
                                                    std::chrono::milliseconds (InterfaceBaseClass::stallLimitMs));

        return nullptr;
    }

    return AlsaSequencerOutput::open (identifier);
}

std::unique_ptr<MidiDeviceWatcher> MidiDeviceWatcher::make (std::function<void()> onDevicesChanged)
{
    return std::make_unique<AlsaAnnounceWatcher> (std::move (onDevicesChanged));
}
