#include "devices/linux/AlsaAnnounceWatcher.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <poll.h>
#include <vector>

namespace
{
    constexpr int pollTimeoutMs = 100;      // how soon the thread sees a request to stop

    /** Devices are ports. Clients alone are no news: JUCE opens and closes a
        client of its own for every device list it reads, which would otherwise
        call for another list, and so on without end. A client's ports exit
        with it, and are announced. */
    bool isDeviceEvent (int type) noexcept
    {
        switch (type)
        {
            case SND_SEQ_EVENT_PORT_START:
            case SND_SEQ_EVENT_PORT_EXIT:
            case SND_SEQ_EVENT_PORT_CHANGE:
                return true;
            default:
                return false;
        }
    }
}

AlsaAnnounceWatcher::AlsaAnnounceWatcher (std::function<void()> onDevicesChanged)
    : juce::Thread ("MIDI Device Watch"),
      devicesChanged (std::move (onDevicesChanged))
{
    snd_seq_t* seq = nullptr;

    if (snd_seq_open (&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0 || seq == nullptr)
        return;

    snd_seq_set_client_name (seq, "Veltrava device watch");

    // Writable but not subscribable by others: no one lists it as a device.
    const int port = snd_seq_create_simple_port (seq, "announcements", SND_SEQ_PORT_CAP_WRITE,
                                                 SND_SEQ_PORT_TYPE_APPLICATION);

    if (port < 0 || snd_seq_connect_from (seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0)
    {
        snd_seq_close (seq);
        return;
    }

    handle = seq;
    startThread();
}

AlsaAnnounceWatcher::~AlsaAnnounceWatcher()
{
    if (handle == nullptr)
        return;

    stopThread (2000);
    snd_seq_close (handle);
}

void AlsaAnnounceWatcher::run()
{
    std::vector<pollfd> fds (static_cast<size_t> (snd_seq_poll_descriptors_count (handle, POLLIN)));
    snd_seq_poll_descriptors (handle, fds.data(), static_cast<unsigned int> (fds.size()), POLLIN);

    while (! threadShouldExit())
    {
        const int ready = poll (fds.data(), static_cast<nfds_t> (fds.size()), pollTimeoutMs);

        // A poll that fails at once (not merely interrupted) would fail again
        // at once: wait out its time instead of spinning (a stop wakes it).
        if (ready < 0 && errno != EINTR)
            wait (pollTimeoutMs);

        if (ready <= 0)
            continue;

        bool changed = false;
        snd_seq_event_t* event = nullptr;

        // Everything waiting, as one batch.
        for (;;)
        {
            const int r = snd_seq_event_input (handle, &event);

            if (r == -ENOSPC)       // announcements were lost: take it as a change
            {
                changed = true;
                continue;
            }

            if (r < 0 || event == nullptr)
                break;

            changed = changed || isDeviceEvent (event->type);
            event = nullptr;
        }

        if (changed)
            devicesChanged();
    }
}
