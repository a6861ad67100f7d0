#pragma once

#include "devices/MidiDeviceLayer.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

/**
    The transport's open output: opened and closed on the message thread, sent
    to from the upload engine's worker thread.

    deviceLock guards the open device between a send (or a drain) and every
    close or open of it, so a change of device takes effect between two
    messages: a send finishes on the old device, or waits and goes to the new
    one. Before it takes the lock to close a device, the message thread
    interrupts that device's waits, so that it never waits behind a slow
    device: a message still with the device may then be cut, and the send
    reports no output.
*/
class OutputConnection
{
public:
    /** layer: where the devices are opened (not owned; it must outlive this). */
    explicit OutputConnection (MidiDeviceLayer& layer);

    /** Closes the open output, under deviceLock. */
    ~OutputConnection();

    /** Message thread. Closes the open output and opens the device with that
        identifier in its place (none for an empty identifier), under one hold
        of deviceLock. Returns why the device did not open, or none. */
    MidiDeviceLayer::OpenFailure open (const juce::String& identifier);

    /** Message thread: closes the open output, if any. */
    void close();

    /** Message thread: whether an output is open, and the identifier it was
        opened by (empty while none is). */
    bool isOpen() const noexcept                            { return output != nullptr; }
    const juce::String& getOpenIdentifier() const noexcept  { return openIdentifier; }

    /** Message thread: the open output is of no more use, as a send found its
        device gone or the layer no longer has it (even where a device of the
        same name and identifier has come in its place). */
    bool hasGone() const;

    /** Worker thread: sends the bytes, unchanged, as one message on the open
        output (an empty message sends nothing), and returns what became of it. */
    TxResult send (const void* data, unsigned long length);

    /** Worker thread: waits until every message sent has left the computer,
        for at most bound while the device takes nothing. */
    TxResult drain (std::chrono::milliseconds bound);

    /** Called on the sending thread when a send or a drain finds the device
        gone; it must only post the news on. Set before the first send. */
    std::function<void()> onGone;

private:
    TxResult noteGone (TxResult result);
    void interruptWaits();

    MidiDeviceLayer& layer;                         // not owned; outlives this
    juce::CriticalSection deviceLock;
    std::unique_ptr<MidiDeviceLayer::Output> output;    // written on the message thread under deviceLock
    juce::String openIdentifier;                    // message thread
    std::atomic<bool> failed { false };             // a send found the device gone; cleared when it closes
    std::atomic<bool> closing { false };            // the message thread is closing it: a send cut now reports no output

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputConnection)
};
