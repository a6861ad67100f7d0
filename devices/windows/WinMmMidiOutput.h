#pragma once

#include "devices/MidiDeviceLayer.h"

#include <memory>
#include <vector>

/**
    An output on Windows' MIDI service (WinMM) that reports what became of every
    send, and never waits without bound.

    A System Exclusive message goes as one buffer (midiOutLongMsg), a short
    message as one midiOutShortMsg. Every call's result is checked: "not ready"
    is busy, and any other error gone (a device that was unplugged answers so).
    A buffer the device does not finish within txStallLimitMs, plus the time
    the bytes take on a MIDI cable (WinMM tells of no progress within one
    buffer), is taken back with midiOutReset and reported as stalled; the
    wait is for the event that WinMM sets when a buffer is done.
    interruptWaits, or an exit request to the sending thread, ends that wait in
    the same way within about 10 ms, and the send within about 110 ms.

    Opened and deleted on the message thread; sendMessageNow is called on one
    other thread at a time, never during the deletion (the transport's lock).
*/
class WinMmMidiOutput : public MidiDeviceLayer::Output
{
public:
    /** Opens the output that JUCE lists first with this identifier; nullptr
        when there is none, or it cannot be opened (then *whyNot, when given, is
        inUse if the device stayed allocated to another program, and is left
        as it was otherwise). */
    static std::unique_ptr<WinMmMidiOutput> open (const juce::String& identifier,
                                                  MidiDeviceLayer::OpenFailure* whyNot);

    /** Whether WinMM gives the output that JUCE lists first with this
        identifier as a MIDI hardware port (MOD_MIDIPORT, as a USB MIDI
        device's is), and not as a synthesizer (the system's own software
        synthesizer is MOD_SWSYNTH) or the MIDI mapper. */
    static bool isHardwarePort (const juce::String& identifier);

    ~WinMmMidiOutput() override;

    TxResult sendMessageNow (const juce::MidiMessage& message) override;

    /** False once Windows announced the removal of the device since it was
        opened (WinMmDeviceWatcher records it); an identifier that is no device
        interface path (a driver that gives none) is known by its sends alone. */
    bool isAlive() override;

private:
    WinMmMidiOutput (void* handle, void* doneEvent, const juce::String& identifier, juce::int64 removalsAtOpen);

    void wakeWaits() override;

    TxResult sendLong (const juce::uint8* data, int size);

    void* const handle;                         // HMIDIOUT, owned; closed by the destructor
    void* const doneEvent;                      // HANDLE, owned; WinMM sets it when a buffer is done
    const juce::String identifier;              // JUCE's: the device interface path where the driver gives one
    const juce::int64 openMark;                 // the removals recorded before the open
    std::vector<char> buffer;                   // the message being sent; WinMM reads it until it is done
    std::unique_ptr<struct midihdr_tag> header; // its MIDIHDR, WinMM's until the buffer is done
    bool wedged = false;                        // a buffer the driver never gave back: no more sends

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WinMmMidiOutput)
};
