#pragma once

#include "devices/MidiDeviceLayer.h"
#include "devices/RawMidiPort.h"

#include <atomic>
#include <chrono>
#include <memory>

/**
    An output that writes each message into a raw MIDI port's buffer whole, and
    never a message cut short by a device that is slow or busy.

    A message that fits the buffer is written only once the buffer has room for
    all of it; until then a send is refused and nothing of the message is
    written, so that the caller may offer it again (and give up, when the
    device stays busy, with no part of it at the device): as txTaking when the
    buffer has more room than at the last refusal (the device took data since:
    it is slow), as txBusy otherwise. A message larger than
    the buffer waits for an empty buffer, then goes in parts as room comes; a
    device that takes nothing for stallBound meanwhile ends it as stalled.
    drain waits until the buffer is empty and the driver is done with it. Both
    waits give up as stalled within 10 ms of interruptWaits or of an exit
    request to the sending thread.

    sendMessageNow and drain are called on one thread at a time; isAlive on the
    message thread, also during a send. Deleting the output deletes the port.
*/
class RawMidiOutput : public MidiDeviceLayer::Output
{
public:
    /** port: owned. stallBound: how long a device may take no data while a
        message larger than the buffer, or a drain, waits for it. */
    RawMidiOutput (std::unique_ptr<RawMidiPort> port, std::chrono::milliseconds stallBound);
    ~RawMidiOutput() override;

    TxResult sendMessageNow (const juce::MidiMessage& message) override;
    TxResult drain (std::chrono::milliseconds bound) override;
    bool isAlive() override;

private:
    using Clock = std::chrono::steady_clock;

    TxResult writeRest (const uint8_t* data, size_t length, size_t written);
    TxResult goneNow();

    const std::unique_ptr<RawMidiPort> port;
    const std::chrono::milliseconds stallBound;
    std::atomic<bool> gone { false };   // set by the sending thread, read by isAlive too
    long roomAtLastRefusal = -1;        // the sending thread's; -1 after a message went

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RawMidiOutput)
};
