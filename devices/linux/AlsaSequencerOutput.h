#pragma once

#include "devices/MidiDeviceLayer.h"

#include <memory>

using snd_seq_t = struct _snd_seq;
using snd_midi_event_t = struct snd_midi_event;
using snd_seq_port_subscribe_t = struct _snd_seq_port_subscribe;

/**
    An output on the ALSA sequencer that reports what became of every send.

    It has a sequencer client and port of its own, connected (subscribed) to the
    device's port, and sends each message as one direct event. JUCE's own output
    drops the sequencer's result; this one maps it: a full receiver (-EAGAIN,
    -ENOMEM) has lost data (a program's port drops its whole queue when it
    refuses), any other error is gone, and so is a connection that the
    sequencer no longer knows (the device's port went away, which removes it).
    For ports of programs and of Midi Through; a hardware port is written
    through its raw MIDI device (AlsaRawMidiPort).

    Opened and deleted on the message thread; sendMessageNow is called on one
    other thread at a time, never during the deletion (the transport's lock).
*/
class AlsaSequencerOutput : public MidiDeviceLayer::Output
{
public:
    /** Opens the port named by a JUCE identifier on Linux, "client-port"; nullptr
        when the identifier is not one, or no sequencer or no such port is there. */
    static std::unique_ptr<AlsaSequencerOutput> open (const juce::String& identifier);

    ~AlsaSequencerOutput() override;

    /** A JUCE identifier on Linux, "client-port", as the two numbers; false when
        it is not one. */
    static bool parseAddress (const juce::String& identifier, int& client, int& port);

    TxResult sendMessageNow (const juce::MidiMessage& message) override;

    /** isConnected(): a port that went and came back under the same address is
        a new port, which this output's connection never reached. */
    bool isAlive() override;

    /** False once the sequencer no longer knows the connection to the device. */
    bool isConnected() const;

private:
    AlsaSequencerOutput (snd_seq_t* handle, int ownPort, int deviceClient, int devicePort);

    snd_seq_t* const handle;            // owned; closed by the destructor
    const int ownPort, deviceClient, devicePort;
    snd_midi_event_t* encoder = nullptr;                // owned
    long encoderSize = 0;
    snd_seq_port_subscribe_t* connection = nullptr;     // owned; the query for isConnected

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaSequencerOutput)
};
