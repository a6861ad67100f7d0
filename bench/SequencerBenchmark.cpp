// Measures, on a real ALSA sequencer, what the MIDI device layer costs:
//   - how soon the layer's listeners hear of a port that starts or exits, and
//     the device list then holds it or not (the sequencer's announcements);
//   - one device list as the transport reads it on every change;
//   - one send with its result checked (the send, then the query of the
//     connection), next to the same send unchecked as JUCE makes it, for the
//     built-in image's 599-byte messages to a client that reads them at once;
//   - the transfer time that the check adds at the full-speed pace (15 ms per
//     message), from the figures above;
//   - with RAW_DEVICE (hw:C,D,S), one send of the same message through that raw
//     MIDI output as a hardware port is written (the buffer's room, then the
//     write), next to the checked sequencer send; with BRIDGE_PORT too (the
//     sequencer's "client-port" of the same device), first the checked send
//     through the sequencer's bridge to that device, as hardware ports were
//     written before.
//
//   sequencer_bench [ROUNDS [RAW_DEVICE [BRIDGE_PORT]]]      default 20 rounds of each

#include "devices/linux/AlsaRawMidiPort.h"
#include "devices/linux/AlsaSequencerOutput.h"
#include "transfer/InterfaceBaseClass.h"
#include "devices/JuceMidiDeviceLayer.h"
#include "devices/RawMidiOutput.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    struct Stats
    {
        std::vector<double> values;
        void add (double v) { values.push_back (v); }

        void print (const char* what, const char* unit) const
        {
            if (values.empty())
            {
                std::printf ("%-44s no values\n", what);
                return;
            }

            auto v = values;
            std::sort (v.begin(), v.end());
            std::printf ("%-44s median %8.3f %s, min %8.3f, max %8.3f (%zu)\n", what,
                         v[v.size() / 2], unit, v.front(), v.back(), v.size());
        }

        double median() const
        {
            auto v = values;
            std::sort (v.begin(), v.end());
            return v.empty() ? 0.0 : v[v.size() / 2];
        }
    };

    /** Counts the layer's reports; waits for the next one. */
    struct Heard : MidiDeviceLayer::Listener
    {
        void midiDevicesChanged() override   { ++count; event.signal(); }
        std::atomic<int> count { 0 };
        juce::WaitableEvent event;
    };

    bool listed (MidiDeviceLayer& layer, const juce::String& identifier)
    {
        for (auto& d : layer.getOutputs())
            if (d.identifier == identifier)
                return true;

        return false;
    }

    /** A client with one port that takes subscriptions, as a device's would, and
        a thread that reads everything that arrives. */
    struct Receiver
    {
        Receiver()
        {
            snd_seq_open (&seq, "default", SND_SEQ_OPEN_INPUT, 0);
            snd_seq_set_client_name (seq, "bench receiver");
            snd_seq_set_client_pool_input (seq, 2000);
            port = snd_seq_create_simple_port (seq, "in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                               SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
            reader = std::thread ([this]
            {
                snd_seq_event_t* ev = nullptr;

                while (snd_seq_event_input (seq, &ev) >= 0 && ev != nullptr)
                {
                    if (ev->type == SND_SEQ_EVENT_SYSEX)
                        ++received;
                    else if (ev->type == SND_SEQ_EVENT_USR0)
                        return;
                }
            });
        }

        ~Receiver()
        {
            // A USR0 event from a client of its own ends the reader.
            snd_seq_t* s = nullptr;
            snd_seq_open (&s, "default", SND_SEQ_OPEN_OUTPUT, 0);
            snd_seq_event_t ev;
            snd_seq_ev_clear (&ev);
            ev.type = SND_SEQ_EVENT_USR0;
            snd_seq_ev_set_dest (&ev, static_cast<unsigned char> (snd_seq_client_id (seq)), static_cast<unsigned char> (port));
            snd_seq_ev_set_direct (&ev);
            snd_seq_event_output_direct (s, &ev);
            reader.join();
            snd_seq_close (s);
            snd_seq_close (seq);
        }

        juce::String identifier() const  { return juce::String (snd_seq_client_id (seq)) + "-" + juce::String (port); }

        snd_seq_t* seq = nullptr;
        int port = -1;
        std::atomic<int> received { 0 };
        std::thread reader;
    };

    /** The send as JUCE 7.0.5 makes it: encoded, sent direct to the subscribers, result dropped. */
    struct UncheckedSender
    {
        explicit UncheckedSender (const Receiver& r)
        {
            snd_seq_open (&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK);
            port = snd_seq_create_simple_port (seq, "out", SND_SEQ_PORT_CAP_READ, SND_SEQ_PORT_TYPE_APPLICATION);
            snd_seq_connect_to (seq, port, snd_seq_client_id (r.seq), r.port);
            snd_midi_event_new (4096, &encoder);
        }

        ~UncheckedSender()
        {
            snd_midi_event_free (encoder);
            snd_seq_close (seq);
        }

        int send (const juce::MidiMessage& m)
        {
            snd_seq_event_t ev;
            snd_seq_ev_clear (&ev);
            snd_midi_event_encode (encoder, m.getRawData(), m.getRawDataSize(), &ev);
            snd_seq_ev_set_source (&ev, static_cast<unsigned char> (port));
            snd_seq_ev_set_subs (&ev);
            snd_seq_ev_set_direct (&ev);
            const int r = snd_seq_event_output_direct (seq, &ev);
            snd_midi_event_reset_encode (encoder);
            return r;
        }

        snd_seq_t* seq = nullptr;
        snd_midi_event_t* encoder = nullptr;
        int port = -1;
    };

    juce::MidiMessage message599()
    {
        std::vector<juce::uint8> bytes (599);
        bytes.front() = 0xF0;
        bytes.back() = 0xF7;

        for (size_t i = 1; i + 1 < bytes.size(); ++i)
            bytes[i] = static_cast<juce::uint8> (i & 0x7F);

        return juce::MidiMessage (bytes.data(), static_cast<int> (bytes.size()));
    }
}

int main (int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 20;
    const juce::ScopedJuceInitialiser_GUI juce;     // JUCE's device lists need its message manager

    snd_seq_t* probe = nullptr;

    if (snd_seq_open (&probe, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0)
    {
        std::printf ("no ALSA sequencer here: nothing to measure\n");
        return 0;
    }

    snd_seq_close (probe);

    //--------------------------------------------------------------------------
    JuceMidiDeviceLayer layer;
    Heard heard;
    layer.addListener (&heard);
    Stats plugged, unplugged, listing;

    for (int i = 0; i < rounds; ++i)
    {
        snd_seq_t* device = nullptr;
        snd_seq_open (&device, "default", SND_SEQ_OPEN_DUPLEX, 0);
        snd_seq_set_client_name (device, "bench device");
        heard.event.reset();

        const auto t0 = nowMs();
        const int port = snd_seq_create_simple_port (device, "bench port",
                                                     SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                     SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        const auto identifier = juce::String (snd_seq_client_id (device)) + "-" + juce::String (port);

        while (! listed (layer, identifier) && nowMs() - t0 < 5000)
            heard.event.wait (100);

        plugged.add (nowMs() - t0);
        heard.event.reset();

        const auto t1 = nowMs();
        snd_seq_close (device);

        while (listed (layer, identifier) && nowMs() - t1 < 5000)
            heard.event.wait (100);

        unplugged.add (nowMs() - t1);
    }

    for (int i = 0; i < 10 * rounds; ++i)
    {
        const auto t = nowMs();
        const auto outputs = layer.getOutputs();
        listing.add ((nowMs() - t) * 1000.0);
    }

    layer.removeListener (&heard);
    std::printf ("device outputs listed now: %d\n", layer.getOutputs().size());
    plugged.print ("port started -> reported and listed", "ms");
    unplugged.print ("port exited -> reported and no longer listed", "ms");
    listing.print ("one device list (getOutputs)", "us");

    //--------------------------------------------------------------------------
    const auto m = message599();
    Stats checked, unchecked, query;
    int busyChecked = 0, busyUnchecked = 0;

    {
        Receiver receiver;
        auto output = AlsaSequencerOutput::open (receiver.identifier());
        UncheckedSender plain (receiver);

        if (output == nullptr)
        {
            std::printf ("could not open the bench receiver\n");
            return 1;
        }

        for (int i = 0; i < 50 * rounds; ++i)
        {
            // Each goes first every other round, so that both meet the same
            // state of the system (the first send after the pause wakes more up).
            const auto sendChecked = [&]
            {
                const auto t = nowMs();
                const auto r = output->sendMessageNow (m);
                checked.add ((nowMs() - t) * 1000.0);
                busyChecked += (r == txBusy || r == txLost) ? 1 : 0;
            };

            const auto sendUnchecked = [&]
            {
                const auto t = nowMs();
                busyUnchecked += plain.send (m) < 0 ? 1 : 0;
                unchecked.add ((nowMs() - t) * 1000.0);
            };

            if (i % 2 == 0)
                sendChecked(), sendUnchecked();
            else
                sendUnchecked(), sendChecked();

            const auto t = nowMs();
            const bool connected = output->isConnected();
            query.add ((nowMs() - t) * 1000.0);

            if (! connected)
                std::printf ("connection lost\n");

            // The receiver keeps up: about the full-speed pace, shortened.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    checked.print ("599-byte send, result checked", "us");
    unchecked.print ("599-byte send, unchecked (as JUCE's)", "us");
    query.print ("the check alone (connection query)", "us");
    std::printf ("busy results: checked %d, unchecked %d\n", busyChecked, busyUnchecked);

    // Each send, then a pause in which the device takes it (599 bytes at USB
    // speed, or a virtual device's at once).
    const auto sendEach = [&] (auto&& send, Stats& stats) -> int
    {
        int notSent = 0;

        for (int i = 0; i < 50 * rounds; ++i)
        {
            const auto t = nowMs();
            notSent += send() == txSent ? 0 : 1;
            stats.add ((nowMs() - t) * 1000.0);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        return notSent;
    };

    Stats bridge;

    if (argc > 3)
    {
        if (auto output = AlsaSequencerOutput::open (argv[3]))
        {
            const int notSent = sendEach ([&] { return output->sendMessageNow (m); }, bridge);
            bridge.print ("599-byte send through the sequencer's bridge", "us");
            std::printf ("bridge sends reported not sent: %d of %d (it reports none: it cuts or drops instead)\n",
                         notSent, 50 * rounds);
        }
        else
        {
            std::printf ("could not open the bridge's port %s\n", argv[3]);
        }
    }

    if (argc > 2)
    {
        Stats raw;
        int notSent = 0;
        auto failure = MidiDeviceLayer::OpenFailure::none;
        auto port = AlsaRawMidiPort::open (argv[2], &failure);

        if (port == nullptr)
        {
            std::printf ("could not open %s%s\n", argv[2], failure == MidiDeviceLayer::OpenFailure::inUse ? " (in use)" : "");
            return 1;
        }

        RawMidiOutput output (std::move (port), std::chrono::milliseconds (InterfaceBaseClass::stallLimitMs));
        notSent = sendEach ([&] { return output.sendMessageNow (m); }, raw);

        raw.print ("599-byte send through the raw MIDI device", "us");
        std::printf ("raw sends not taken at once: %d of %d; drain: %s\n", notSent, 50 * rounds,
                     output.drain (std::chrono::milliseconds (InterfaceBaseClass::stallLimitMs)) == txSent
                         ? "done" : "failed");
        std::printf ("raw / checked sequencer send (to a program), median: %.3f\n",
                     checked.median() > 0 ? raw.median() / checked.median() : 0.0);

        if (! bridge.values.empty())
            std::printf ("raw / bridge send (to the same device), median: %.3f\n", raw.median() / bridge.median());
    }

    const double pace = 15000.0;    // us per message at the full-speed pace
    const double with = pace + checked.median(), without = pace + unchecked.median();
    std::printf ("transfer time at the full-speed pace, with / without the check: %.5f (%.1f ms over 495 messages)\n",
                 with / without, (with - without) * 495 / 1000.0);
    return 0;
}
