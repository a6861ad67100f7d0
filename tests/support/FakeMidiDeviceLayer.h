#pragma once

#include "devices/MidiDeviceLayer.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

/**
    MIDI devices for tests: lists the outputs and inputs a test gives it, opens
    and closes them, records every message sent with its bytes, can refuse an
    open, and delivers incoming messages on a thread of its own, as the MIDI
    layer's thread would.

    Every device gets a fresh identifier each time the lists are set, so an open
    by an identifier from an older list fails, as it would after a device came
    or went; addOutput and removeOutput change one device and keep the others'.
    Every change of the lists is told to the listeners, on the thread that made
    it. A send to an output that is no longer listed reports it gone, and one
    made busy refuses that many sends. Everything is thread-safe; the fake must
    outlive the devices it opened.
*/
class FakeMidiDeviceLayer : public MidiDeviceLayer
{
public:
    FakeMidiDeviceLayer();
    ~FakeMidiDeviceLayer() override;

    void setOutputs (const juce::StringArray& names);
    void setInputs (const juce::StringArray& names);

    /** Plugs an output in at that position of the list (at the end for -1), or
        unplugs the first of that name; the other devices keep their identifiers. */
    void addOutput (const juce::String& name, int position = -1);
    void removeOutput (const juce::String& name);

    /** Outputs of that name count as a device's own port (isHardwareOutput). */
    void setHardware (const juce::String& outputName, bool hardware);

    /** What whyNoMidi() says: a system whose MIDI cannot be reached (empty: it can). */
    void setWhyNoMidi (const juce::String& why);

    /** The next `sends` sends to that output are refused as busy, and nothing of them recorded. */
    void setBusy (const juce::String& outputName, int sends);

    /** Sends refused as busy so far, for all outputs together. */
    int getBusyRefusals() const;

    /** While refuse is true, opening a device of that name (output or input) gives nullptr. */
    void setRefuseOpen (const juce::String& name, bool refuse);

    /** While inUse is true, opening that output gives nullptr as held by another program. */
    void setOutputInUse (const juce::String& name, bool inUse);

    /** Until set back to none, opening that output gives nullptr, for that reason. */
    void setOutputOpenFailure (const juce::String& name, OpenFailure failure);

    /** Opens of that output refused so far for a setOutputOpenFailure reason. */
    int getOpenRefusals (const juce::String& outputName) const;

    /** The output of that name goes and comes back at once, under the same name and
        identifier (a device that restarted): outputs open on it are dead from now
        on (not alive, every send gone); a new open reaches the new device. The
        listeners are told (unless tell is false: a system that reports no change),
        though the lists read as before. */
    void replugOutput (const juce::String& name, bool tell = true);

    /** While hang is true, sends to that output never finish by themselves,
        as with a device that stopped part way through a message: each waits
        until the output's waits are interrupted or its thread is asked to
        exit (or, should neither come, for 30 s), then reports stalled with
        nothing recorded as sent. */
    void setNeverFinishes (const juce::String& outputName, bool hang);

    /** While hang is true, drains of that output wait as such a send does (a
        device that stopped taking data), and count as hanging sends. */
    void setDrainHangs (const juce::String& outputName, bool hang);

    /** Blocks until a send (or drain) to that output hangs, or the timeout ran out. */
    bool waitForHangingSend (const juce::String& outputName, int timeoutMs) const;

    /** What drains of that output report from now on (sent by default). */
    void setDrainResult (const juce::String& outputName, TxResult result);

    /** Drains asked of that output so far, and how many messages it had been sent
        when the last one was asked. */
    int getDrainCount (const juce::String& outputName) const;
    size_t getSentAtLastDrain (const juce::String& outputName) const;

    /** Makes every send give way for a moment between bytes, and every open of
        an output before it opens, so that what another thread does has room to
        land in the middle of either. */
    void setSlowDevices (bool slow);

    /** Every message sent to that output, bytes whole, in the order sent. */
    std::vector<std::vector<uint8_t>> getSent (const juce::String& outputName) const;

    /** Forgets every message sent so far. */
    void clearSent();

    /** Messages sent to all outputs together. */
    size_t getSentCount() const;

    /** Blocks until at least n messages were sent to that output, or the timeout ran out. */
    bool waitForSent (const juce::String& outputName, size_t n, int timeoutMs) const;

    bool isOutputOpen (const juce::String& name) const;
    bool isInputOpen (const juce::String& name) const;

    /** Ordered events: "open X" / "close X" for outputs, and "open input X",
        "start input X", "stop input X", "close input X" for inputs. */
    juce::StringArray getLog() const;
    void clearLog();

    /** Outputs closed while a send on them was still in progress; 0 unless the
        user of the layer lets a close and a send overlap. */
    int getCutSends() const;

    /** Hands the message to the fake's delivery thread and waits until that thread
        has dealt with it: passed to the callback of the input of that name when
        that input is open and started, dropped otherwise. */
    void deliver (const juce::String& inputName, const juce::MidiMessage& message);

    // MidiDeviceLayer
    juce::Array<juce::MidiDeviceInfo> getOutputs() override;
    juce::Array<juce::MidiDeviceInfo> getInputs() override;
    std::unique_ptr<Output> openOutput (const juce::String& identifier, OpenFailure* whyNot) override;
    bool isHardwareOutput (const juce::String& identifier) override;
    juce::String whyNoMidi() override;
    std::unique_ptr<Input> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override;
    void addListener (Listener* listener) override;
    void removeListener (Listener* listener) override;

private:
    class FakeOutput;
    class FakeInput;

    struct InputState
    {
        juce::MidiInputCallback* callback = nullptr;
        bool started = false;
    };

    struct Delivery
    {
        juce::String inputName;
        juce::MidiMessage message;
        uint64_t number = 0;
    };

    juce::Array<juce::MidiDeviceInfo> makeDevices (const juce::StringArray& names, const char* prefix);
    static juce::String nameOf (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier);

    TxResult sendFrom (const juce::String& outputName, const juce::String& identifier, int instance,
                         const juce::MidiMessage& message);
    TxResult drainFrom (const juce::String& outputName, int instance);
    bool hangsOn (const juce::String& outputName) const;
    bool drainHangsOn (const juce::String& outputName) const;
    TxResult hangFrom (const juce::String& outputName, const std::function<bool()>& shouldStop);
    void wakeHangingSends();
    bool isInstanceAlive (const juce::String& outputName, int instance) const;
    void notifyListeners();
    void closeOutput (const juce::String& name);
    void setStarted (const juce::String& name, bool started);
    void closeInput (const juce::String& name);
    void deliveryLoop();

    mutable std::mutex mutex;                   // guards everything below but the delivery state
    mutable std::condition_variable changed;
    juce::Array<juce::MidiDeviceInfo> outputs, inputs;
    int nextIdentifier = 1;
    std::set<juce::String> refused;
    std::set<juce::String> hardwareOutputs;     // by name
    juce::String noMidiReason;
    std::map<juce::String, OpenFailure> openFailures;
    std::map<juce::String, int> openRefusals;   // output name -> opens refused for an openFailures reason
    std::map<juce::String, int> instances;      // output name -> the device now there (0 until replugged)
    std::map<juce::String, TxResult> drainResults;
    std::map<juce::String, int> drainCounts;
    std::map<juce::String, size_t> sentAtLastDrain;
    std::map<juce::String, std::vector<std::vector<uint8_t>>> sent;
    std::map<juce::String, int> openOutputs;    // name -> open count
    std::map<juce::String, int> sendsInProgress;
    std::set<juce::String> neverFinishing;
    std::set<juce::String> hangingDrains;
    std::map<juce::String, int> hangingSends;
    juce::StringArray log;
    int cutSends = 0;
    std::map<juce::String, int> busySends;      // name -> sends still to refuse
    int busyRefusals = 0;
    bool slowDevices = false;

    // Held by the delivery thread while it calls a callback, and by an input's
    // stop and close: once those return, no callback of that input runs.
    std::mutex callbackMutex;
    std::map<juce::String, InputState> openInputs;  // guarded by callbackMutex and mutex both

    std::mutex listenerMutex;                   // guards listeners; held while they are called
    std::vector<Listener*> listeners;           // not owned

    std::deque<Delivery> deliveries;            // guarded by mutex
    uint64_t deliveriesQueued = 0, deliveriesDone = 0;
    bool quitting = false;
    std::thread deliveryThread;                 // started last, joined first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FakeMidiDeviceLayer)
};
