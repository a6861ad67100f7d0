/*
 * Simulates MIDI devices in memory, which a test can add, remove, replug, slow down, make busy or
 * hang. Opening looks an identifier up in the device lists; the handle it returns passes its calls
 * back to the layer, which keeps most state by device name. Sends are recorded on the calling
 * thread, while input messages pass through a queue to a single delivery thread. The waits share
 * one condition variable, so its wake-ups go to all waiters. Where callbackMutex and mutex are
 * held together, callbackMutex is taken first.
 */
#include "FakeMidiDeviceLayer.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
    /** A slow device's dawdling: the thread gives way for about that long. Bound
        by the clock, not by a count of hand-overs, so it costs the same wherever
        the tests run (a hand-over under an emulator can cost a hundred times
        what it costs natively). */
    void dawdle (std::chrono::microseconds howLong)
    {
        const auto until = std::chrono::steady_clock::now() + howLong;

        // Yields at least once, even for a duration of zero.
        do
            std::this_thread::yield();
        while (std::chrono::steady_clock::now() < until);
    }
}

/** An open fake output: sends go to the fake's record, deletion closes it. */
class FakeMidiDeviceLayer::FakeOutput : public MidiDeviceLayer::Output
{
public:
    FakeOutput (FakeMidiDeviceLayer& layer, const juce::String& deviceName, const juce::String& deviceIdentifier,
                int deviceInstance)
        : owner (layer), name (deviceName), identifier (deviceIdentifier), instance (deviceInstance) {}

    ~FakeOutput() override { owner.closeOutput (name); }

    TxResult sendMessageNow (const juce::MidiMessage& message) override
    {
        // A hanging device is checked first: such a send never reaches sendFrom, so it is not
        // recorded and uses up no busy refusal.
        if (owner.hangsOn (name))
            return owner.hangFrom (name, [this] { return shouldStopWaiting(); });

        return owner.sendFrom (name, identifier, instance, message);
    }

    // The time limit is ignored: a drain answers at once unless the device is set to hang, and
    // then it ends as a hanging send does.
    TxResult drain (std::chrono::milliseconds) override
    {
        if (owner.drainHangsOn (name))
            return owner.hangFrom (name, [this] { return shouldStopWaiting(); });

        return owner.drainFrom (name, instance);
    }
    bool isAlive() override                                 { return owner.isInstanceAlive (name, instance); }

private:
    // Wakes hangFrom so that it asks shouldStopWaiting() again at once instead of at its next
    // poll.
    void wakeWaits() override                               { owner.wakeHangingSends(); }

    FakeMidiDeviceLayer& owner;     // not owned; outlives this output
    const juce::String name, identifier;
    const int instance;             // which device of that name this output reached

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FakeOutput)
};

/** An open fake input; deletion ends its callbacks before it returns. */
class FakeMidiDeviceLayer::FakeInput : public MidiDeviceLayer::Input
{
public:
    FakeInput (FakeMidiDeviceLayer& layer, const juce::String& deviceName)
        : owner (layer), name (deviceName) {}

    // closeInput takes callbackMutex, which the delivery thread holds during a callback, so
    // deletion waits for a running callback to end. Deleting the input from inside its own
    // callback would therefore block on itself.
    ~FakeInput() override { owner.closeInput (name); }

    void start() override   { owner.setStarted (name, true); }
    void stop() override    { owner.setStarted (name, false); }

private:
    FakeMidiDeviceLayer& owner;     // not owned; outlives this input
    const juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FakeInput)
};

//==============================================================================
FakeMidiDeviceLayer::FakeMidiDeviceLayer()
{
    deliveryThread = std::thread ([this] { deliveryLoop(); });
}

FakeMidiDeviceLayer::~FakeMidiDeviceLayer()
{
    {
        // Set under the mutex, so the delivery thread cannot test the flag, miss the notification
        // and then sleep for good. Messages still queued are dropped.
        std::lock_guard<std::mutex> lock (mutex);
        quitting = true;
    }

    changed.notify_all();
    deliveryThread.join();
}

// The caller holds the mutex, since the identifier counter is shared by inputs and outputs. Each
// call gives out new identifiers, even for names used before: with the counter at 5, two outputs
// become out-5 and out-6. Setting the same names again therefore makes sends on already open
// outputs return txGone.
juce::Array<juce::MidiDeviceInfo> FakeMidiDeviceLayer::makeDevices (const juce::StringArray& names, const char* prefix)
{
    juce::Array<juce::MidiDeviceInfo> devices;

    for (auto& n : names)
        devices.add ({ n, juce::String (prefix) + juce::String (nextIdentifier++) });

    return devices;
}

// The caller holds the mutex. An empty result means that no listed device has the identifier, and
// callers treat it as a missing device.
juce::String FakeMidiDeviceLayer::nameOf (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier)
{
    for (auto& d : devices)
        if (d.identifier == identifier)
            return d.name;

    return {};
}

int FakeMidiDeviceLayer::getOpenRefusals (const juce::String& outputName) const
{
    std::lock_guard<std::mutex> lock (mutex);
    const auto found = openRefusals.find (outputName);
    return found != openRefusals.end() ? found->second : 0;
}

void FakeMidiDeviceLayer::setHardware (const juce::String& outputName, bool hardware)
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (hardware)
        hardwareOutputs.insert (outputName);
    else
        hardwareOutputs.erase (outputName);
}

bool FakeMidiDeviceLayer::isHardwareOutput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto name = nameOf (outputs, identifier);
    // The hardware mark belongs to the name, so it survives a change of the device list, but an
    // identifier no longer listed answers false.
    return name.isNotEmpty() && hardwareOutputs.count (name) > 0;
}

void FakeMidiDeviceLayer::setWhyNoMidi (const juce::String& why)
{
    const std::lock_guard<std::mutex> lock (mutex);
    noMidiReason = why;
}

juce::String FakeMidiDeviceLayer::whyNoMidi()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return noMidiReason;
}

void FakeMidiDeviceLayer::setOutputs (const juce::StringArray& names)
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        outputs = makeDevices (names, "out-");
    }

    // Called after the mutex is released, so that a listener can read the device lists, which lock
    // it again, from its callback.
    notifyListeners();
}

void FakeMidiDeviceLayer::setInputs (const juce::StringArray& names)
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        inputs = makeDevices (names, "in-");
    }

    notifyListeners();
}

void FakeMidiDeviceLayer::addOutput (const juce::String& name, int position)
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        const auto device = makeDevices ({ name }, "out-")[0];
        // JUCE appends when the position is negative or past the end.
        outputs.insert (position, device);
    }

    notifyListeners();
}

void FakeMidiDeviceLayer::removeOutput (const juce::String& name)
{
    {
        std::lock_guard<std::mutex> lock (mutex);

        for (int i = 0; i < outputs.size(); ++i)
        {
            // Only the first device of that name goes. Handles already open stay open, but their
            // sends return txGone once the identifier is unlisted.
            if (outputs.getReference (i).name == name)
            {
                outputs.remove (i);
                break;
            }
        }
    }

    notifyListeners();
}

void FakeMidiDeviceLayer::setBusy (const juce::String& outputName, int sends)
{
    std::lock_guard<std::mutex> lock (mutex);
    // A count that sendFrom uses up: with 2, the next two sends return txBusy and the third goes
    // through. A new call replaces what is left of the old count.
    busySends[outputName] = sends;
}

int FakeMidiDeviceLayer::getBusyRefusals() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return busyRefusals;
}

void FakeMidiDeviceLayer::addListener (Listener* listener)
{
    std::lock_guard<std::mutex> lock (listenerMutex);

    if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void FakeMidiDeviceLayer::removeListener (Listener* listener)
{
    // Waits for a notification in progress, so the listener is not called after this returns. For
    // the same reason a listener must not add or remove listeners from midiDevicesChanged(): the
    // mutex is not recursive.
    std::lock_guard<std::mutex> lock (listenerMutex);
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void FakeMidiDeviceLayer::notifyListeners()
{
    std::lock_guard<std::mutex> lock (listenerMutex);

    for (auto* l : listeners)
        l->midiDevicesChanged();
}

// Applies to inputs and outputs of that name alike, and only to later opens; handles already open
// keep working.
void FakeMidiDeviceLayer::setRefuseOpen (const juce::String& name, bool refuse)
{
    std::lock_guard<std::mutex> lock (mutex);

    if (refuse)
        refused.insert (name);
    else
        refused.erase (name);
}

void FakeMidiDeviceLayer::setSlowDevices (bool slow)
{
    std::lock_guard<std::mutex> lock (mutex);
    slowDevices = slow;
}

juce::Array<juce::MidiDeviceInfo> FakeMidiDeviceLayer::getOutputs()
{
    std::lock_guard<std::mutex> lock (mutex);
    return outputs;
}

juce::Array<juce::MidiDeviceInfo> FakeMidiDeviceLayer::getInputs()
{
    std::lock_guard<std::mutex> lock (mutex);
    return inputs;
}

//==============================================================================
std::unique_ptr<MidiDeviceLayer::Output> FakeMidiDeviceLayer::openOutput (const juce::String& identifier,
                                                                          OpenFailure* whyNot)
{
    // The answer for an unlisted or refused device; a set failure or a successful open overwrites
    // it below.
    if (whyNot != nullptr)
        *whyNot = OpenFailure::unavailable;

    bool slow = false;

    {
        std::lock_guard<std::mutex> lock (mutex);
        slow = slowDevices;
    }

    // Dawdles without the mutex, so other threads can change the devices meanwhile. The identifier
    // is looked up only afterwards, and a device removed during the delay fails to open.
    if (slow)
        dawdle (std::chrono::microseconds (100));

    std::lock_guard<std::mutex> lock (mutex);
    const auto name = nameOf (outputs, identifier);

    if (name.isEmpty() || refused.count (name) > 0)
        return nullptr;

    if (const auto failure = openFailures.find (name); failure != openFailures.end())
    {
        // Only failures set through setOutputOpenFailure are counted here, not unlisted devices or
        // names in the refused set.
        ++openRefusals[name];

        if (whyNot != nullptr)
            *whyNot = failure->second;

        return nullptr;
    }

    if (whyNot != nullptr)
        *whyNot = OpenFailure::none;

    ++openOutputs[name];
    log.add ("open " + name);
    // The handle remembers the current instance number, which starts at 0 for a name never
    // replugged. After one replug the number is 1, so the old handle no longer matches while a new
    // open does.
    return std::make_unique<FakeOutput> (*this, name, identifier, instances[name]);
}

void FakeMidiDeviceLayer::setOutputInUse (const juce::String& name, bool held)
{
    setOutputOpenFailure (name, held ? OpenFailure::inUse : OpenFailure::none);
}

void FakeMidiDeviceLayer::setOutputOpenFailure (const juce::String& name, OpenFailure failure)
{
    std::lock_guard<std::mutex> lock (mutex);

    if (failure != OpenFailure::none)
        openFailures[name] = failure;
    else
        openFailures.erase (name);
}

// Leaves the identifier listed, so the same identifier opens the new instance while old handles
// get txGone. With tell false the change goes unannounced, and users find out only by asking or
// sending.
void FakeMidiDeviceLayer::replugOutput (const juce::String& name, bool tell)
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        ++instances[name];
    }

    if (tell)
        notifyListeners();
}

bool FakeMidiDeviceLayer::isInstanceAlive (const juce::String& name, int instance) const
{
    std::lock_guard<std::mutex> lock (mutex);
    const auto it = instances.find (name);
    // A name without an entry counts as instance 0, the number openOutput gives it. Only replugs
    // matter here; the device list is not consulted.
    return (it != instances.end() ? it->second : 0) == instance;
}

void FakeMidiDeviceLayer::setDrainResult (const juce::String& outputName, TxResult result)
{
    std::lock_guard<std::mutex> lock (mutex);
    drainResults[outputName] = result;
}

TxResult FakeMidiDeviceLayer::drainFrom (const juce::String& outputName, int instance)
{
    // This check locks the mutex itself, so it must come before the lock below. A drain on a
    // replugged device is not counted.
    if (! isInstanceAlive (outputName, instance))
        return txGone;

    std::lock_guard<std::mutex> lock (mutex);
    ++drainCounts[outputName];
    const auto it = sent.find (outputName);
    // Notes how many messages were on record when the drain came, so a test can check the order:
    // three sends and then a drain give 3, whatever is sent later.
    sentAtLastDrain[outputName] = it != sent.end() ? it->second.size() : 0;
    const auto result = drainResults.find (outputName);
    return result != drainResults.end() ? result->second : txSent;
}

void FakeMidiDeviceLayer::setDrainHangs (const juce::String& outputName, bool hang)
{
    std::lock_guard<std::mutex> lock (mutex);

    if (hang)
        hangingDrains.insert (outputName);
    else
        hangingDrains.erase (outputName);
}

bool FakeMidiDeviceLayer::drainHangsOn (const juce::String& outputName) const
{
    std::lock_guard<std::mutex> lock (mutex);
    return hangingDrains.count (outputName) > 0;
}

void FakeMidiDeviceLayer::setNeverFinishes (const juce::String& outputName, bool hang)
{
    std::lock_guard<std::mutex> lock (mutex);

    if (hang)
        neverFinishing.insert (outputName);
    else
        neverFinishing.erase (outputName);
}

bool FakeMidiDeviceLayer::hangsOn (const juce::String& outputName) const
{
    std::lock_guard<std::mutex> lock (mutex);
    return neverFinishing.count (outputName) > 0;
}

// Blocks until shouldStop says so or 30 seconds pass, then returns txStalled. Ending the hang
// setting does not release a call already waiting here. The predicate runs with the mutex held, so
// it must not call anything that locks it.
TxResult FakeMidiDeviceLayer::hangFrom (const juce::String& outputName,
                                                            const std::function<bool()>& shouldStop)
{
    std::unique_lock<std::mutex> lock (mutex);
    // Counts as a send in progress, so closing an output of this name meanwhile raises the cut
    // count. Hanging drains are counted the same way.
    ++sendsInProgress[outputName];
    ++hangingSends[outputName];
    changed.notify_all();

    // An exit request reaches no condition variable: it is looked for every
    // few milliseconds, as a device's wait would.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (30);

    // The wait gives up the mutex between checks, so other threads can use the layer while this
    // one hangs.
    while (! shouldStop() && std::chrono::steady_clock::now() < giveUp)
        changed.wait_for (lock, std::chrono::milliseconds (5));

    --hangingSends[outputName];
    --sendsInProgress[outputName];
    return txStalled;
}

void FakeMidiDeviceLayer::wakeHangingSends()
{
    // Needs no lock: a notification that comes just before the wait begins costs at most one 5 ms
    // poll.
    changed.notify_all();
}

bool FakeMidiDeviceLayer::waitForHangingSend (const juce::String& outputName, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock (mutex);
    // Looks at the count, not at the event, so it returns true at once if a call is already
    // hanging. A hanging drain satisfies it too.
    return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&]
    {
        const auto it = hangingSends.find (outputName);
        return it != hangingSends.end() && it->second > 0;
    });
}

int FakeMidiDeviceLayer::getDrainCount (const juce::String& outputName) const
{
    std::lock_guard<std::mutex> lock (mutex);
    const auto it = drainCounts.find (outputName);
    return it != drainCounts.end() ? it->second : 0;
}

size_t FakeMidiDeviceLayer::getSentAtLastDrain (const juce::String& outputName) const
{
    std::lock_guard<std::mutex> lock (mutex);
    const auto it = sentAtLastDrain.find (outputName);
    return it != sentAtLastDrain.end() ? it->second : 0;
}

void FakeMidiDeviceLayer::closeOutput (const juce::String& name)
{
    std::lock_guard<std::mutex> lock (mutex);

    // A close while a send or drain on that name is under way is recorded as a cut, through
    // whichever handle the call was made.
    if (sendsInProgress[name] > 0)
        ++cutSends;

    // An output may be open more than once. Two handles go from 2 to 1 and the name stays open;
    // the next close reaches 0 and erases the entry, because isOutputOpen tests only whether one
    // exists.
    if (--openOutputs[name] == 0)
        openOutputs.erase (name);

    log.add ("close " + name);
}

// Works in three steps: check the device and register the send under the mutex, copy the bytes
// without it, then record them under it again. The unlocked middle is what lets a close or another
// send overlap this one.
TxResult FakeMidiDeviceLayer::sendFrom (const juce::String& outputName, const juce::String& identifier,
                                                            int instance, const juce::MidiMessage& message)
{
    bool slow = false;

    {
        std::lock_guard<std::mutex> lock (mutex);
        const auto now = instances.find (outputName);

        // Checked before the busy count, so sends to a missing or replugged device use up no busy
        // refusals.
        if (nameOf (outputs, identifier).isEmpty() || (now != instances.end() ? now->second : 0) != instance)
            return txGone;

        if (auto it = busySends.find (outputName); it != busySends.end() && it->second > 0)
        {
            --it->second;
            ++busyRefusals;
            return txBusy;
        }

        ++sendsInProgress[outputName];
        slow = slowDevices;
    }

    const auto* data = message.getRawData();
    std::vector<uint8_t> bytes;

    for (int i = 0; i < message.getRawDataSize(); ++i)
    {
        bytes.push_back (data[i]);

        // Stretches the send by at least 2 microseconds a byte, so 6 for a three-byte note
        // message, which widens the window in which a close counts as a cut.
        if (slow)
            dawdle (std::chrono::microseconds (2));
    }

    {
        std::lock_guard<std::mutex> lock (mutex);
        --sendsInProgress[outputName];
        // Recorded as a whole at the end, so sends that overlap on one name appear in the order
        // they finish, not the order they began.
        sent[outputName].push_back (std::move (bytes));
    }

    // Wakes waitForSent, which counts the recorded messages again.
    changed.notify_all();
    return txSent;
}

std::vector<std::vector<uint8_t>> FakeMidiDeviceLayer::getSent (const juce::String& outputName) const
{
    std::lock_guard<std::mutex> lock (mutex);
    const auto it = sent.find (outputName);
    return it != sent.end() ? it->second : std::vector<std::vector<uint8_t>>();
}

void FakeMidiDeviceLayer::clearSent()
{
    std::lock_guard<std::mutex> lock (mutex);
    // Clears the messages only; drain counts, busy refusals and the log stay. waitForSent counts
    // from zero again.
    sent.clear();
}

size_t FakeMidiDeviceLayer::getSentCount() const
{
    std::lock_guard<std::mutex> lock (mutex);
    size_t n = 0;

    for (auto& s : sent)
        n += s.second.size();

    return n;
}

bool FakeMidiDeviceLayer::waitForSent (const juce::String& outputName, size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock (mutex);
    return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&]
    {
        const auto it = sent.find (outputName);
        return it != sent.end() && it->second.size() >= n;
    });
}

bool FakeMidiDeviceLayer::isOutputOpen (const juce::String& name) const
{
    std::lock_guard<std::mutex> lock (mutex);
    return openOutputs.count (name) > 0;
}

juce::StringArray FakeMidiDeviceLayer::getLog() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return log;
}

void FakeMidiDeviceLayer::clearLog()
{
    std::lock_guard<std::mutex> lock (mutex);
    log.clear();
}

int FakeMidiDeviceLayer::getCutSends() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return cutSends;
}

//==============================================================================
std::unique_ptr<MidiDeviceLayer::Input> FakeMidiDeviceLayer::openInput (const juce::String& identifier,
                                                                        juce::MidiInputCallback* callback)
{
    // Changing openInputs takes both mutexes, so holding either one is enough to read it. Keep
    // this order: a callback runs under callbackMutex and may call methods that lock mutex, so the
    // reverse order could deadlock.
    std::lock_guard<std::mutex> cbLock (callbackMutex);
    std::lock_guard<std::mutex> lock (mutex);
    const auto name = nameOf (inputs, identifier);

    // One open input per name: that is all a transport ever holds.
    if (name.isEmpty() || refused.count (name) > 0 || openInputs.count (name) > 0 || callback == nullptr)
        return nullptr;

    // Opened but not started: messages for it are dropped until start() is called.
    openInputs[name] = { callback, false };
    log.add ("open input " + name);
    return std::make_unique<FakeInput> (*this, name);
}

void FakeMidiDeviceLayer::setStarted (const juce::String& name, bool started)
{
    std::lock_guard<std::mutex> cbLock (callbackMutex);
    std::lock_guard<std::mutex> lock (mutex);
    auto it = openInputs.find (name);

    // Only a real change is logged, so starting twice leaves one entry. Since callbackMutex is
    // held, no callback is running when a stop returns, and none follows until the next start.
    if (it != openInputs.end() && it->second.started != started)
    {
        it->second.started = started;
        log.add ((started ? "start input " : "stop input ") + name);
    }
}

void FakeMidiDeviceLayer::closeInput (const juce::String& name)
{
    std::lock_guard<std::mutex> cbLock (callbackMutex);
    std::lock_guard<std::mutex> lock (mutex);
    openInputs.erase (name);
    log.add ("close input " + name);
}

bool FakeMidiDeviceLayer::isInputOpen (const juce::String& name) const
{
    std::lock_guard<std::mutex> lock (mutex);
    return openInputs.count (name) > 0;
}

// Returns once the delivery thread has dealt with the message, so a test can check the outcome
// straight away. Calling it from an input callback would make the delivery thread wait for itself.
void FakeMidiDeviceLayer::deliver (const juce::String& inputName, const juce::MidiMessage& message)
{
    std::unique_lock<std::mutex> lock (mutex);
    const auto number = ++deliveriesQueued;
    deliveries.push_back ({ inputName, message, number });
    changed.notify_all();
    // At least, not equal: with two callers, number 5 may be done before the one waiting for 4
    // wakes. Quitting also ends the wait, with the message perhaps undelivered.
    changed.wait (lock, [&] { return deliveriesDone >= number || quitting; });
}

// Takes one message at a time in queue order, and holds no lock on the queue during the callback,
// so the callback can send to outputs and other threads can queue more.
void FakeMidiDeviceLayer::deliveryLoop()
{
    for (;;)
    {
        Delivery next;

        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [this] { return quitting || ! deliveries.empty(); });

            // Tested before the queue is read, so shutdown does not wait for the remaining
            // messages.
            if (quitting)
                return;

            next = std::move (deliveries.front());
            deliveries.pop_front();
        }

        {
            // callbackMutex alone keeps openInputs still while the callback runs.
            std::lock_guard<std::mutex> cbLock (callbackMutex);
            const auto it = openInputs.find (next.inputName);

            // A message for a closed or stopped input is dropped, yet still marked done below, or
            // deliver() would wait forever. The callback gets a null MidiInput pointer and must
            // not rely on it.
            if (it != openInputs.end() && it->second.started)
                it->second.callback->handleIncomingMidiMessage (nullptr, next.message);
        }

        {
            std::lock_guard<std::mutex> lock (mutex);
            // Written under the mutex, so deliver() cannot miss the change between testing its
            // condition and going to sleep.
            deliveriesDone = next.number;
        }

        changed.notify_all();
    }
}
