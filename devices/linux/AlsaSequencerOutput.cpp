#include "devices/linux/AlsaSequencerOutput.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace
{
    constexpr long firstEncoderSize = 4096;
}

bool AlsaSequencerOutput::parseAddress (const juce::String& identifier, int& client, int& port)
{
    const auto clientText = identifier.upToFirstOccurrenceOf ("-", false, false);
    const auto portText = identifier.fromFirstOccurrenceOf ("-", false, false);

    if (clientText.isEmpty() || portText.isEmpty()
        || ! clientText.containsOnly ("0123456789") || ! portText.containsOnly ("0123456789")
        || clientText.length() > 3 || portText.length() > 3)
        return false;

    client = clientText.getIntValue();
    port = portText.getIntValue();
    return true;
}

std::unique_ptr<AlsaSequencerOutput> AlsaSequencerOutput::open (const juce::String& identifier)
{
    int client = 0, port = 0;

    if (! parseAddress (identifier, client, port))
        return nullptr;

    snd_seq_t* seq = nullptr;

    if (snd_seq_open (&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0 || seq == nullptr)
        return nullptr;

    snd_seq_set_client_name (seq, "Veltrava updater");

    // Readable but not subscribable: no one else lists it as a device.
    const int ownPort = snd_seq_create_simple_port (seq, "firmware out", SND_SEQ_PORT_CAP_READ,
                                                    SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);

    if (ownPort < 0 || snd_seq_connect_to (seq, ownPort, client, port) < 0)
    {
        snd_seq_close (seq);
        return nullptr;
    }

    return std::unique_ptr<AlsaSequencerOutput> (new AlsaSequencerOutput (seq, ownPort, client, port));
}

AlsaSequencerOutput::AlsaSequencerOutput (snd_seq_t* seq, int own, int client, int port)
    : handle (seq), ownPort (own), deviceClient (client), devicePort (port)
{
    snd_midi_event_new (static_cast<size_t> (firstEncoderSize), &encoder);
    encoderSize = firstEncoderSize;

    snd_seq_port_subscribe_malloc (&connection);
    snd_seq_addr_t sender { static_cast<unsigned char> (snd_seq_client_id (handle)), static_cast<unsigned char> (ownPort) };
    snd_seq_addr_t dest { static_cast<unsigned char> (deviceClient), static_cast<unsigned char> (devicePort) };
    snd_seq_port_subscribe_set_sender (connection, &sender);
    snd_seq_port_subscribe_set_dest (connection, &dest);
}

AlsaSequencerOutput::~AlsaSequencerOutput()
{
    // Closing the client removes its port and the connection.
    snd_seq_close (handle);

    if (encoder != nullptr)
        snd_midi_event_free (encoder);

    snd_seq_port_subscribe_free (connection);
}

bool AlsaSequencerOutput::isConnected() const
{
    return snd_seq_get_port_subscription (handle, connection) == 0;
}

bool AlsaSequencerOutput::isAlive()
{
    return isConnected();
}

TxResult AlsaSequencerOutput::sendMessageNow (const juce::MidiMessage& message)
{

    auto numBytes = static_cast<long> (message.getRawDataSize());
    const auto* data = message.getRawData();

    // Big enough for the whole message, so that a SysEx message is one event:
    // either all of it goes or none.
    if (numBytes > encoderSize || encoder == nullptr)
    {
        if (encoder != nullptr)
            snd_midi_event_free (encoder);

        encoder = nullptr;
        snd_midi_event_new (static_cast<size_t> (numBytes), &encoder);
        encoderSize = encoder != nullptr ? numBytes : 0;

        if (encoder == nullptr)
            return txBusy;
    }

    snd_midi_event_reset_encode (encoder);
    TxResult result = txSent;

    while (numBytes > 0)
    {
        snd_seq_event_t event;
        snd_seq_ev_clear (&event);
        const auto used = snd_midi_event_encode (encoder, data, numBytes, &event);

        if (used <= 0)
            break;      // nothing more that makes an event

        numBytes -= used;
        data += used;

        if (event.type == SND_SEQ_EVENT_NONE)
            continue;   // an incomplete message: the rest is still to come

        snd_seq_ev_set_source (&event, static_cast<unsigned char> (ownPort));
        snd_seq_ev_set_subs (&event);
        snd_seq_ev_set_direct (&event);

        const int sent = snd_seq_event_output_direct (handle, &event);

        // A full receiver's refusal is never a moment's wait here: a program's
        // port that refuses marks its queue as overflowed, and the sequencer
        // empties that queue when the program next reads, so what it had taken
        // is lost too. (Hardware ports, whose bridge drops silently instead,
        // are written through their raw MIDI device, not through this output.)
        if (sent < 0)
        {
            result = (sent == -EAGAIN || sent == -ENOMEM) ? txLost : txGone;
            break;
        }
    }

    snd_midi_event_reset_encode (encoder);

    // A send to a connection that no longer exists goes to no one and still
    // succeeds; the sequencer removes the connection when the device's port goes.
    if (result == txSent && ! isConnected())
        result = txGone;

    return result;
}
