#pragma once

#include "devices/MidiDeviceLayer.h"
#include "devices/RawMidiPort.h"

#include <functional>
#include <memory>
#include <optional>

using snd_rawmidi_t = struct _snd_rawmidi;

/**
    A raw MIDI output of ALSA (hw:CARD,DEVICE,SUBDEVICE), opened non-blocking,
    and how to find the one behind a sequencer port.

    A USB MIDI device's sequencer port belongs to the sequencer's bridge to the
    card's raw MIDI device, a kernel client that copies each event into the raw
    device's buffer and, when that is full, cuts or drops the event while the
    sender is told it went. Written through the raw device itself, the sender
    sees the buffer and can wait for room.

    Opened and deleted on the message thread. Closing a raw MIDI output in ALSA
    drains it first, for up to 10 s when the device has gone: the destructor
    drops what is pending and closes on a thread of its own, and an open of the
    same device waits (briefly) for such a close to end.
*/
class AlsaRawMidiPort : public RawMidiPort
{
public:
    /** What the sequencer says of a port, and what the card says of a raw MIDI
        output subdevice; the lookup below needs nothing else. */
    struct SequencerPort
    {
        bool kernelClient = false;
        int card = -1;              ///< the client's card, -1 for none
        int port = 0;
        bool hardware = false;      ///< the port's type has SND_SEQ_PORT_TYPE_HARDWARE
        juce::String name;
    };

    struct RawOutput
    {
        int subdevices = 0;         ///< the device's output subdevices
        juce::String name;          ///< the device's name
        juce::String subdeviceName; ///< this subdevice's name (may be empty)
    };

    /** The card's raw MIDI output (device, subdevice), or none when it has none
        or the card cannot be asked. */
    using RawOutputLookup = std::function<std::optional<RawOutput> (int card, int device, int subdevice)>;

    /** How a sequencer port is written. */
    struct Route
    {
        enum class Through
        {
            sequencer,      ///< a program's port, Midi Through, a virtual raw MIDI port
            rawDevice,      ///< a device's own port: through rawDevice
            nothing,        ///< a device's own port whose raw MIDI device cannot be found
            gone            ///< a port the sequencer does not know (now)
        };

        Through through = Through::sequencer;
        juce::String rawDevice;     ///< "hw:C,D,S", for rawDevice
    };

    /** A port of a kernel client with the hardware type flag and a card: a
        device's own port, the sequencer's bridge to one of the card's raw MIDI
        outputs (or a card's synthesizer), such as a USB MIDI device's. */
    static bool isDevicePort (const SequencerPort& port) noexcept;

    /** Whether the sequencer port named by a JUCE identifier ("client-port") is
        a device's own port now; false when the sequencer cannot be asked. */
    static bool isDevicePort (const juce::String& identifier);

    /** The card of the device whose own port the sequencer port named by a
        JUCE identifier is (isDevicePort); -1 for any other port, or when the
        sequencer cannot be asked. */
    static int deviceCardOf (const juce::String& identifier);

    /** A device's own port (isDevicePort, or a kernel client's hardware port
        that reports no card, as while its card goes away) is written through
        its raw MIDI device or not at all, never through the bridge, which cuts
        or drops a message it has no room for while the sender is told it went.
        The bridge numbers its ports device × 32 + subdevice and names each
        after its subdevice, or after the device (with "-S" when it has
        several), or, when both are unnamed, "MIDI C-D" (or "MIDI C-D-S"); the
        port is the bridge's to hw:C,D,S only when the card has that output and
        the names agree. Any other port goes through the sequencer. */
    static Route routeFor (const SequencerPort& port, const RawOutputLookup& lookup);

    /** routeFor with what the system reports for the sequencer port named by a
        JUCE identifier ("client-port"). When the sequencer cannot be asked,
        nothing; a port it does not know, gone: it is not opened through the
        sequencer, where a device's port could take its address meanwhile (a
        pedal that restarted and got the same client number). */
    static Route routeForSequencerPort (const juce::String& identifier);

    /** Opens hw:C,D,S for output, non-blocking; nullptr (and *whyNot) when it
        cannot: inUse when another program holds it (EBUSY). */
    static std::unique_ptr<AlsaRawMidiPort> open (const juce::String& rawDevice,
                                                  MidiDeviceLayer::OpenFailure* whyNot);

    ~AlsaRawMidiPort() override;

    long getBufferSize() override;
    long getRoom() override;
    long write (const uint8_t* data, size_t count) override;
    int waitForRoom (int timeoutMs) override;
    int drainDriver() override;

private:
    AlsaRawMidiPort (snd_rawmidi_t* handle, const juce::String& rawDevice, long bufferSize);

    snd_rawmidi_t* const handle;    // owned; closed off this thread by the destructor
    const juce::String rawDevice;
    const long bufferSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaRawMidiPort)
};
