#include "devices/linux/AlsaRawMidiPort.h"

#include "devices/linux/AlsaSequencerOutput.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
    // The sequencer's bridge gives device D, subdevice S the port D × 32 + S.
    constexpr int portsPerDevice = 32;
}

bool AlsaRawMidiPort::isDevicePort (const SequencerPort& port) noexcept
{
    return port.kernelClient && port.hardware && port.card >= 0;
}

AlsaRawMidiPort::Route AlsaRawMidiPort::routeFor (const SequencerPort& port, const RawOutputLookup& lookup)
{
    using Through = Route::Through;

    if (! port.kernelClient || ! port.hardware)
        return {};

    // A hardware port whose client has no card (any more): no raw device to
    // write, and the bridge is never the way to a device.
    if (! isDevicePort (port))
        return { Through::nothing, {} };

    const int device = port.port / portsPerDevice;
    const int subdevice = port.port % portsPerDevice;
    const auto output = port.port >= 0 && lookup != nullptr ? lookup (port.card, device, subdevice)
                                                            : std::optional<RawOutput>();

    if (! output.has_value() || subdevice >= output->subdevices)
        return { Through::nothing, {} };

    const auto cardAndDevice = juce::String (port.card) + "-" + juce::String (device);
    const bool named = output->subdeviceName.isNotEmpty() ? port.name == output->subdeviceName
                     : output->name.isNotEmpty()          ? (port.name == output->name
                                                              || port.name == output->name + "-" + juce::String (subdevice))
                                                          : (port.name == "MIDI " + cardAndDevice
                                                              || port.name == "MIDI " + cardAndDevice + "-" + juce::String (subdevice));

    if (! named)
        return { Through::nothing, {} };

    return { Through::rawDevice,
             "hw:" + juce::String (port.card) + "," + juce::String (device) + "," + juce::String (subdevice) };
}

namespace
{
    /** The raw devices whose close runs on a closing thread now. */
    struct Closings
    {
        std::mutex mutex;
        std::condition_variable ended;
        std::multiset<std::string> devices;   // guarded by mutex
    };

    Closings& closings()
    {
        // Never destroyed: a closing thread may outlive static destruction.
        static auto* c = new Closings();
        return *c;
    }

    // How long an open waits for this program's own close of the same device.
    // A device that is there closes within milliseconds once its buffer was
    // dropped; the close of one that has gone is not waited for (below).
    constexpr auto closeWaitOnOpen = std::chrono::milliseconds (1000);

}

namespace
{
    /** What the sequencer says now of the port named by a JUCE identifier:
        nothing when the identifier names no port, or the port is not there;
        sequencerAnswered is false when the sequencer cannot be asked. */
    std::optional<AlsaRawMidiPort::SequencerPort> readSequencerPort (const juce::String& identifier,
                                                                     bool& sequencerAnswered)
    {
        int client = 0, portNumber = 0;
        sequencerAnswered = true;

        if (! AlsaSequencerOutput::parseAddress (identifier, client, portNumber))
            return std::nullopt;

        snd_seq_t* seq = nullptr;

        if (snd_seq_open (&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0 || seq == nullptr)
        {
            sequencerAnswered = false;
            return std::nullopt;
        }

        std::optional<AlsaRawMidiPort::SequencerPort> port;
        snd_seq_client_info_t* clientInfo = nullptr;
        snd_seq_client_info_alloca (&clientInfo);
        snd_seq_port_info_t* portInfo = nullptr;
        snd_seq_port_info_alloca (&portInfo);

        if (snd_seq_get_any_client_info (seq, client, clientInfo) == 0
            && snd_seq_get_any_port_info (seq, client, portNumber, portInfo) == 0)
        {
            port = AlsaRawMidiPort::SequencerPort();
            port->kernelClient = snd_seq_client_info_get_type (clientInfo) == SND_SEQ_KERNEL_CLIENT;
            port->card = snd_seq_client_info_get_card (clientInfo);
            port->port = portNumber;
            port->hardware = (snd_seq_port_info_get_type (portInfo) & SND_SEQ_PORT_TYPE_HARDWARE) != 0;
            port->name = juce::String::fromUTF8 (snd_seq_port_info_get_name (portInfo));
        }

        snd_seq_close (seq);
        return port;
    }
}

bool AlsaRawMidiPort::isDevicePort (const juce::String& identifier)
{
    bool sequencerAnswered = false;
    const auto port = readSequencerPort (identifier, sequencerAnswered);
    return port.has_value() && isDevicePort (*port);
}

int AlsaRawMidiPort::deviceCardOf (const juce::String& identifier)
{
    bool sequencerAnswered = false;
    const auto port = readSequencerPort (identifier, sequencerAnswered);
    return port.has_value() && isDevicePort (*port) ? port->card : -1;
}

AlsaRawMidiPort::Route AlsaRawMidiPort::routeForSequencerPort (const juce::String& identifier)
{
    int client = 0, portNumber = 0;

    // Not a sequencer port's identifier: the sequencer's own open refuses it.
    if (! AlsaSequencerOutput::parseAddress (identifier, client, portNumber))
        return {};

    bool sequencerAnswered = false;
    const auto known = readSequencerPort (identifier, sequencerAnswered);

    // Whether it is a device's port cannot be told: not through the bridge.
    if (! sequencerAnswered)
        return { Route::Through::nothing, {} };

    if (! known.has_value())
        return { Route::Through::gone, {} };

    const auto port = *known;

    return routeFor (port, [] (int card, int device, int subdevice) -> std::optional<RawOutput>
    {
        snd_ctl_t* ctl = nullptr;
        const auto cardName = "hw:" + std::to_string (card);

        if (snd_ctl_open (&ctl, cardName.c_str(), SND_CTL_NONBLOCK) < 0 || ctl == nullptr)
            return std::nullopt;

        snd_rawmidi_info_t* info = nullptr;
        snd_rawmidi_info_alloca (&info);
        snd_rawmidi_info_set_device (info, static_cast<unsigned int> (device));
        snd_rawmidi_info_set_subdevice (info, static_cast<unsigned int> (subdevice));
        snd_rawmidi_info_set_stream (info, SND_RAWMIDI_STREAM_OUTPUT);

        std::optional<RawOutput> output;

        if (snd_ctl_rawmidi_info (ctl, info) == 0)
            output = RawOutput { static_cast<int> (snd_rawmidi_info_get_subdevices_count (info)),
                                 juce::String::fromUTF8 (snd_rawmidi_info_get_name (info)),
                                 juce::String::fromUTF8 (snd_rawmidi_info_get_subdevice_name (info)) };

        snd_ctl_close (ctl);
        return output;
    });
}

std::unique_ptr<AlsaRawMidiPort> AlsaRawMidiPort::open (const juce::String& rawDevice,
                                                        MidiDeviceLayer::OpenFailure* whyNot)
{
    const auto setFailure = [whyNot] (MidiDeviceLayer::OpenFailure f)
    {
        if (whyNot != nullptr)
            *whyNot = f;
    };

    const auto name = rawDevice.toStdString();

    {
        // This program's own close of the device may still be under way.
        auto& c = closings();
        std::unique_lock<std::mutex> lock (c.mutex);
        c.ended.wait_for (lock, closeWaitOnOpen, [&] { return c.devices.count (name) == 0; });
    }

    snd_rawmidi_t* handle = nullptr;
    const int opened = snd_rawmidi_open (nullptr, &handle, name.c_str(), SND_RAWMIDI_NONBLOCK);

    if (opened < 0 || handle == nullptr)
    {
        setFailure (opened == -EBUSY ? MidiDeviceLayer::OpenFailure::inUse
                                     : MidiDeviceLayer::OpenFailure::unavailable);
        return nullptr;
    }

    // Woken by any room at all; no active sensing byte when it closes. Set
    // while the buffer is empty: setting them drains the output first.
    snd_rawmidi_params_t* params = nullptr;
    snd_rawmidi_params_alloca (&params);
    long bufferSize = 0;

    if (snd_rawmidi_params_current (handle, params) == 0)
    {
        snd_rawmidi_params_set_avail_min (handle, params, 1);
        snd_rawmidi_params_set_no_active_sensing (handle, params, 1);

        if (snd_rawmidi_params (handle, params) == 0)
            bufferSize = static_cast<long> (snd_rawmidi_params_get_buffer_size (params));
    }

    if (bufferSize <= 0)
    {
        snd_rawmidi_close (handle);
        setFailure (MidiDeviceLayer::OpenFailure::unavailable);
        return nullptr;
    }

    setFailure (MidiDeviceLayer::OpenFailure::none);
    return std::unique_ptr<AlsaRawMidiPort> (new AlsaRawMidiPort (handle, rawDevice, bufferSize));
}

AlsaRawMidiPort::AlsaRawMidiPort (snd_rawmidi_t* h, const juce::String& device, long size)
    : handle (h), rawDevice (device), bufferSize (size)
{
}

AlsaRawMidiPort::~AlsaRawMidiPort()
{
    auto& c = closings();
    const auto name = rawDevice.toStdString();

    {
        const std::lock_guard<std::mutex> lock (c.mutex);
        c.devices.insert (name);
    }

    // Whatever is still pending is dropped (a transfer that ends without its
    // last message drained has failed or was stopped). After an unplug the
    // drop fails and the close waits out the kernel's drain, up to 10 s:
    // never on the caller's thread. At the process's end the thread is ended
    // with it, and so is that wait.
    //
    // A device whose drop fails has gone, and the next one plugged in may
    // come back under its name (the kernel reuses the card's number): its
    // open waits for nothing of the old one's, which is then no longer
    // counted as closing, before the long close.
    auto close = [h = handle, name, &c]
    {
        const auto closed = [&]
        {
            {
                const std::lock_guard<std::mutex> lock (c.mutex);
                c.devices.erase (c.devices.find (name));
            }

            c.ended.notify_all();
        };

        const bool gone = snd_rawmidi_drop (h) < 0;

        if (gone)
            closed();

        snd_rawmidi_close (h);

        if (! gone)
            closed();
    };

    try
    {
        std::thread (close).detach();
    }
    catch (const std::system_error&)
    {
        close();    // no thread to be had: closed here after all
    }
}

long AlsaRawMidiPort::getBufferSize()
{
    return bufferSize;
}

long AlsaRawMidiPort::getRoom()
{
    snd_rawmidi_status_t* status = nullptr;
    snd_rawmidi_status_alloca (&status);
    const int result = snd_rawmidi_status (handle, status);

    if (result < 0)
        return result;

    return static_cast<long> (snd_rawmidi_status_get_avail (status));
}

long AlsaRawMidiPort::write (const uint8_t* data, size_t count)
{
    return static_cast<long> (snd_rawmidi_write (handle, data, count));
}

int AlsaRawMidiPort::waitForRoom (int timeoutMs)
{
    const int count = snd_rawmidi_poll_descriptors_count (handle);

    if (count <= 0)
        return -ENODEV;

    std::vector<pollfd> fds (static_cast<size_t> (count));
    snd_rawmidi_poll_descriptors (handle, fds.data(), static_cast<unsigned int> (count));

    const int ready = ::poll (fds.data(), static_cast<nfds_t> (count), timeoutMs);

    if (ready < 0)
        return errno == EINTR ? 0 : -errno;

    if (ready == 0)
        return 0;

    unsigned short events = 0;
    snd_rawmidi_poll_descriptors_revents (handle, fds.data(), static_cast<unsigned int> (count), &events);

    if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0)
        return -ENODEV;

    return (events & POLLOUT) != 0 ? 1 : 0;
}

int AlsaRawMidiPort::drainDriver()
{
    return snd_rawmidi_drain (handle);
}
