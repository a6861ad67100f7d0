#pragma once

#include "devices/MidiDeviceLayer.h"
#include "transfer/DeviceListSide.h"
#include "transfer/InterfaceBaseClass.h"
#include "transfer/OutputConnection.h"
#include "transfer/ReceiveRing.h"

#include <atomic>
#include <cstdint>
#include <memory>

/**
    The MIDI transport: a drop-down list of MIDI outputs, of MIDI inputs, or
    both; the output or input picked in a list is opened, every message handed
    to Tx goes to the open output, and the bytes of incoming messages gather in
    a 256-byte ring that Rx drains.

    Each list reads "(Disconnected)" (id: the number of devices + 1), then the
    devices with ids 1 to their number, in the system's order; two devices of
    one name read "Name" and "Name (2)". Each entry stands for the device that
    it showed when the list was built, by its identifier: picking it opens that
    device, or nothing once that device has gone. The lists follow the devices:
    when the layer reports a change they are rebuilt, the selection stays on the
    same device, and an open output that has gone is closed ("(Disconnected)"
    shown, a change message sent), also when a device of its name and
    identifier is back by then, and also when a send found it gone. While the
    transport is disabled (a transfer runs) the rebuild waits until it is
    enabled again. An output that another program holds does not open: the
    list shows "(Disconnected)", and onOutputRefused is called.

    The program builds it with an output list only (the panel); the input
    side (its list, the open input, the ring and Rx) is complete and kept as
    the transport's own, tested on its own, with no user in the program.

    It composes its parts: each side's list and caption (DeviceListSide, over
    MidiDeviceList's bookkeeping), the open output (OutputConnection) and the
    receive ring (ReceiveRing); it keeps the open input and decides when the
    lists are rebuilt.

    Threads: everything but Tx, Rx and handleIncomingMidiMessage runs on the
    message thread. Tx and Flush run on the upload engine's worker thread,
    through the OutputConnection, whose lock makes a device change take effect
    between two messages. handleIncomingMidiMessage runs on the MIDI layer's
    own thread and is the ring's one writer; Rx is its one reader, on any thread.
*/
class MidiInterfaceClass : public InterfaceBaseClass,
                           public juce::ComboBox::Listener,
                           public juce::MidiInputCallback,
                           private MidiDeviceLayer::Listener,
                           private juce::AsyncUpdater,
                           private juce::Timer
{
public:
    /** Builds the lists asked for; opens nothing. layer: the devices to use (not
        owned; it must outlive the transport), or nullptr for MidiDeviceLayer::getCurrent(). */
    MidiInterfaceClass (bool wantOutput, bool wantInput, MidiDeviceLayer* layer = nullptr);

    /** Stops hearing of device changes, deletes the lists and captions, then
        closes the input (which ends its callbacks), then the output under its lock. */
    ~MidiInterfaceClass() override;

    void resized() override;
    void enablementChanged() override;

    // InterfaceBaseClass
    unsigned long Rx (void* buffer, unsigned long length) override;
    int Tx (const void* data, unsigned long length) override;
    bool IsConnected() override;
    int getHeight() override;
    void setOutputDevice (int id) override;
    void setInputDevice (int id) override;
    int Flush() override;
    void selectOutput (const juce::MidiDeviceInfo& device) override;
    juce::String getWhyNoOutputs() const override   { return whyNoOutputs; }

    /** Called on the MIDI layer's own thread with each complete incoming message. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Called by JUCE on the message thread after a list's selection has changed. */
    void comboBoxChanged (juce::ComboBox* box) override;

    /** Close the side's device and open the one with this id (none for an id
        outside 1 to the side's count), with no change message and no change to the list. */
    void openOutputDevice (int id);
    void openInputDevice (int id);

    /** Close the side's device, with no change message and no change to the list. */
    void setOutputDisconnected();
    void setInputDisconnected();

    /** Received bytes dropped because the ring was full. Any thread. */
    uint64_t getRxOverflowCount() const noexcept;

    /** The ring's slots; one always stays free, so it holds ringSize - 1 unread bytes. */
    static constexpr int ringSize = ReceiveRing::size;

    /** Reads the devices again and rebuilds the lists now (message thread); the
        layer's reports of a change lead here. */
    void refreshDeviceLists();

private:
    void closeOutput();
    void closeInput();
    /** Sets whyNoOutputs from outputs just read; returns them. */
    juce::Array<juce::MidiDeviceInfo> noteWhyNoOutputs (const juce::Array<juce::MidiDeviceInfo>& outputs);
    bool isOutputEntryOpen (int id) const;
    void midiDevicesChanged() override;     // any thread: only posts to the message thread
    void handleAsyncUpdate() override;
    void timerCallback() override;

    const bool wantInput;
    const bool wantOutput;
    MidiDeviceLayer& layer;                                 // not owned; outlives the transport

    OutputConnection output;                                // the open output; sent to on the worker thread
    std::unique_ptr<MidiDeviceLayer::Input> midiInput;      // message thread only; always started while open
    juce::String openInputIdentifier;                       // message thread; empty while none is open
    std::atomic<bool> inputOpen { false };                  // midiInput != nullptr, for Rx on any thread
    ReceiveRing ring;

    std::unique_ptr<DeviceListSide> outputSide;             // the lists and captions; none without that side
    std::unique_ptr<DeviceListSide> inputSide;

    bool refreshWaiting = false;                // message thread: a change came while disabled
    juce::String whyNoOutputs;                  // message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInterfaceClass)
};
