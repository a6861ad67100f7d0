#pragma once

#include "transfer/InterfaceBaseClass.h"
#include "transfer/MidiDeviceList.h"
#include "transfer/devices/MidiDeviceLayer.h"

#include <array>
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
    list shows "(Disconnected)", and the refusal is counted and named for the
    listeners, which the change message after every pick reaches.

    The lists' bookkeeping (what each entry stands for, the names, what a new
    reading of the devices does, when a rebuild may happen) is MidiDeviceList's;
    this class keeps the components and the open devices.

    Threads: everything but Tx, Rx and handleIncomingMidiMessage runs on the
    message thread. Tx runs on the upload engine's worker thread; deviceLock
    guards the open output between Tx and every close or open of it, so a device
    change takes effect between two messages. Before it takes the lock to close
    an output, the message thread interrupts that output's waits, so that it
    never waits behind a slow device: a message still with the device may then
    be cut, and the send reports no output. handleIncomingMidiMessage runs on
    the MIDI layer's own thread and is the ring's one writer; Rx is its one
    reader, on any thread.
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
        closes the input (which ends its callbacks), then the output under deviceLock. */
    ~MidiInterfaceClass() override;

    void resized() override;
    void enablementChanged() override;

    // InterfaceBaseClass
    unsigned long Rx (void* buffer, unsigned long length) override;
    int Tx (const void* data, unsigned long length) override;
    int Flush() override;
    Refusal getLastRefusal() override;
    int getRefusalCount() override;
    juce::String getLastRefusedOutputName() override;
    bool IsConnected() override;
    int getHeight() override;
    void setOutputDevice (int id) override;
    void setInputDevice (int id) override;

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
    static constexpr int ringSize = 256;

    /** Reads the devices again and rebuilds the lists now (message thread); the
        layer's reports of a change lead here. */
    void refreshDeviceLists();

private:
    void closeOutput();
    void interruptOutput();
    TxResult noteGone (TxResult result);    // worker thread
    bool isOutputEntryOpen (int id) const;
    void closeInput();
    void midiDevicesChanged() override;     // any thread: only posts to the message thread
    void handleAsyncUpdate() override;
    void timerCallback() override;

    const bool wantInput;
    const bool wantOutput;
    MidiDeviceLayer& layer;                                 // not owned; outlives the transport

    MidiDeviceList outputs;                                 // the output list's entries; empty without that side
    std::unique_ptr<MidiDeviceLayer::Output> midiOutput;    // written on the message thread under deviceLock
    juce::String openOutputIdentifier;                      // message thread; empty while none is open
    MidiDeviceList inputs;                                  // the input list's entries; empty without that side
    juce::String openInputIdentifier;
    std::unique_ptr<MidiDeviceLayer::Input> midiInput;      // message thread only; always started while open
    std::atomic<bool> inputOpen { false };                  // midiInput != nullptr, for Rx on any thread

    std::unique_ptr<juce::ComboBox> outputSelector;         // child components; deleted first
    std::unique_ptr<juce::Label> outputLabel;
    std::unique_ptr<juce::ComboBox> inputSelector;
    std::unique_ptr<juce::Label> inputLabel;

    std::array<uint8_t, ringSize> rxBuffer {};
    std::atomic<int> rxWrite { 0 };             // changed only by the writer
    std::atomic<int> rxRead { 0 };              // changed only by the reader
    std::atomic<uint64_t> rxOverflows { 0 };    // changed only by the writer

    juce::CriticalSection deviceLock;           // guards midiOutput between Tx and every close or open
    std::atomic<bool> outputFailed { false };   // a send found the open output gone; cleared when it closes
    std::atomic<bool> closingOutput { false };  // the message thread is closing the output; a send cut now reports no output
    Refusal lastRefusal = Refusal::none;        // message thread: why the last output open failed
    int refusals = 0;                           // message thread
    juce::String lastRefusedName;               // message thread
    bool refreshWaiting = false;                // message thread: a change came while disabled

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInterfaceClass)
};
