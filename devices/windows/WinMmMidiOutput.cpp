#include "devices/windows/WinMmMidiOutput.h"

#include "devices/windows/WinMmDeviceWatcher.h"

#include <windows.h>
#include <mmsystem.h>

#include <chrono>
#include <cstring>

namespace
{
    HMIDIOUT toHandle (void* h)    { return static_cast<HMIDIOUT> (h); }

    // Taking a buffer back after a reset: at most reclaimTries waits of
    // reclaimSliceMs for WinMM to mark it done, and as many to release it.
    constexpr int reclaimTries = 5;
    constexpr DWORD reclaimSliceMs = 10;

    TxResult resultOf (MMRESULT r)
    {
        // "Not ready": the driver's buffers are full, and nothing was taken.
        return r == MIDIERR_NOTREADY ? txBusy
                                     : txGone;
    }

}

bool WinMmMidiOutput::isHardwarePort (const juce::String& identifier)
{
    // JUCE lists WinMM's outputs in WinMM's order: the position is the device id.
    const auto devices = juce::MidiOutput::getAvailableDevices();

    for (int i = 0; i < devices.size(); ++i)
    {
        if (devices.getReference (i).identifier != identifier)
            continue;

        MIDIOUTCAPSW caps {};
        return ::midiOutGetDevCapsW (static_cast<UINT_PTR> (i), &caps, sizeof (caps)) == MMSYSERR_NOERROR
               && caps.wTechnology == MOD_MIDIPORT;
    }

    return false;
}

std::unique_ptr<WinMmMidiOutput> WinMmMidiOutput::open (const juce::String& identifier,
                                                        MidiDeviceLayer::OpenFailure* whyNot)
{
    // JUCE lists WinMM's outputs in WinMM's order, so the position in its list is
    // the device id. An identifier it does not list is no output: nothing falls
    // back to another device (JUCE's own output would pick a software synth).
    const auto devices = juce::MidiOutput::getAvailableDevices();
    int id = -1;

    for (int i = 0; i < devices.size() && id < 0; ++i)
        if (devices.getReference (i).identifier == identifier)
            id = i;

    if (id < 0)
        return nullptr;

    // Taken before the open, so that a removal announced while it opens counts.
    const auto removalsAtOpen = WinMmDeviceWatcher::removedDevices().mark();

    // Manual reset: the event stays set until the next send clears it.
    const auto event = ::CreateEventW (nullptr, TRUE, FALSE, nullptr);

    if (event == nullptr)
        return nullptr;

    // A device that was just opened by another program is busy for a moment.
    HMIDIOUT h = nullptr;
    MMRESULT r = MMSYSERR_ERROR;

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        r = ::midiOutOpen (&h, static_cast<UINT> (id), reinterpret_cast<DWORD_PTR> (event), 0, CALLBACK_EVENT);

        if (r != MMSYSERR_ALLOCATED)
            break;

        ::Sleep (100);
    }

    if (r != MMSYSERR_NOERROR)
    {
        // Still allocated after the tries: another program holds the device.
        if (r == MMSYSERR_ALLOCATED && whyNot != nullptr)
            *whyNot = MidiDeviceLayer::OpenFailure::inUse;

        ::CloseHandle (event);
        return nullptr;
    }

    // The list may have changed since it was read: the device at id must still
    // be the one with this identifier.
    const auto after = juce::MidiOutput::getAvailableDevices();

    if (id >= after.size() || after.getReference (id).identifier != identifier)
    {
        ::midiOutClose (h);
        ::CloseHandle (event);
        return nullptr;
    }

    return std::unique_ptr<WinMmMidiOutput> (new WinMmMidiOutput (h, event, identifier, removalsAtOpen));
}

WinMmMidiOutput::WinMmMidiOutput (void* h, void* e, const juce::String& id, juce::int64 removalsAtOpen)
    : handle (h), doneEvent (e), identifier (id), openMark (removalsAtOpen), header (std::make_unique<MIDIHDR>())
{
}

bool WinMmMidiOutput::isAlive()
{
    // The handle of a device that went stays bound to it, even when the device
    // is back at once under the same identifier: only the announcement tells.
    return ! WinMmDeviceWatcher::removedDevices().removedSince (identifier, openMark);
}

WinMmMidiOutput::~WinMmMidiOutput()
{
    // Every send waits for its buffer or takes it back, so normally none is with
    // WinMM here; the reset covers a driver that kept one regardless.
    if (wedged)
    {
        ::midiOutReset (toHandle (handle));

        // Still not given back: the driver may write to the header (and read
        // the buffer) at any time, so neither is ever freed.
        if (::midiOutUnprepareHeader (toHandle (handle), header.get(), sizeof (MIDIHDR)) == MIDIERR_STILLPLAYING)
        {
            header.release();
            new std::vector<char> (std::move (buffer));
        }
    }

    ::midiOutClose (toHandle (handle));
    ::CloseHandle (static_cast<HANDLE> (doneEvent));
}

void WinMmMidiOutput::wakeWaits()
{
    ::SetEvent (static_cast<HANDLE> (doneEvent));
}

TxResult WinMmMidiOutput::sendMessageNow (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    if (wedged)
        return txGone;

    if (size <= 0)
        return txSent;

    if (message.isSysEx() || size > 3)
        return sendLong (data, size);

    DWORD packed = 0;

    for (int i = 0; i < size; ++i)
        packed |= static_cast<DWORD> (data[i]) << (8 * i);

    const auto r = ::midiOutShortMsg (toHandle (handle), packed);
    return r == MMSYSERR_NOERROR ? txSent : resultOf (r);
}

TxResult WinMmMidiOutput::sendLong (const juce::uint8* data, int size)
{
    using Clock = std::chrono::steady_clock;

    // Both stay with WinMM until the buffer is done, so they live as long as
    // this output.
    buffer.assign (data, data + size);

    auto& h = *header;
    h = {};
    h.lpData = buffer.data();
    h.dwBufferLength = h.dwBytesRecorded = static_cast<DWORD> (size);

    auto r = ::midiOutPrepareHeader (toHandle (handle), &h, sizeof (h));

    if (r != MMSYSERR_NOERROR)
        return resultOf (r);

    ::ResetEvent (static_cast<HANDLE> (doneEvent));
    r = ::midiOutLongMsg (toHandle (handle), &h, sizeof (h));

    if (r != MMSYSERR_NOERROR)
    {
        ::midiOutUnprepareHeader (toHandle (handle), &h, sizeof (h));
        return resultOf (r);
    }

    // A MIDI cable carries 3125 bytes a second; a USB device is faster.
    const auto deadline = Clock::now() + std::chrono::milliseconds (txStallLimitMs + size * 10 / 31);
    const volatile DWORD& flags = h.dwFlags;
    bool done = (flags & MHDR_DONE) != 0;

    while (! done && ! shouldStopWaiting())
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();

        if (left <= 0)
            break;

        // The event wakes the wait when a buffer is done (or wakeWaits asks);
        // the flag says whether it was this one. The wait is short in case a
        // driver sets no event, and so that an exit request is seen.
        ::WaitForSingleObject (static_cast<HANDLE> (doneEvent), static_cast<DWORD> (std::min<long long> (left, 10)));
        ::ResetEvent (static_cast<HANDLE> (doneEvent));
        done = (flags & MHDR_DONE) != 0;
    }

    // Taking the buffer back is quick on any working driver; these waits are
    // short, so that a close or an exit request is never held up for long.
    if (! done)
    {
        // Takes the buffer back (WinMM marks it done); the device got part of it.
        ::midiOutReset (toHandle (handle));

        for (int i = 0; i < reclaimTries && (flags & MHDR_DONE) == 0; ++i)
            ::Sleep (reclaimSliceMs);
    }

    bool released = false;

    for (int i = 0; i < reclaimTries && ! released; ++i)
    {
        released = ::midiOutUnprepareHeader (toHandle (handle), &h, sizeof (h)) != MIDIERR_STILLPLAYING;

        if (! released)
            ::Sleep (reclaimSliceMs);
    }

    // A driver that keeps a buffer even after a reset gets no more of them;
    // the buffer and its header stay with the output (see the destructor).
    if (! released)
        wedged = true;

    return done ? txSent : txStalled;
}
