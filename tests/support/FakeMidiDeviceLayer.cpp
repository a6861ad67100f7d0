#include "FakeMidiDeviceLayer.h"

#include <chrono>

/** An open fake output: sends go to the fake's record, deletion closes it. */
class FakeMidiDeviceLayer::FakeOutput : public MidiDeviceLayer::Output
{
public:
    FakeOutput (FakeMidiDeviceLayer& layer, const juce::String& deviceName)
        : owner (layer), name (deviceName) {}

    ~FakeOutput() override { owner.closeOutput (name); }

    void sendMessageNow (const juce::MidiMessage& message) override { owner.sendFrom (name, message); }

private:
    FakeMidiDeviceLayer& owner;     // not owned; outlives this output
    const juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FakeOutput)
};

/** An open fake input; deletion ends its callbacks before it returns. */
class FakeMidiDeviceLayer::FakeInput : public MidiDeviceLayer::Input
{
public:
    FakeInput (FakeMidiDeviceLayer& layer, const juce::String& deviceName)
        : owner (layer), name (deviceName) {}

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
        std::lock_guard<std::mutex> lock (mutex);
        quitting = true;
    }

    changed.notify_all();
    deliveryThread.join();
}

juce::Array<juce::MidiDeviceInfo> FakeMidiDeviceLayer::makeDevices (const juce::StringArray& names, const char* prefix)
{
    juce::Array<juce::MidiDeviceInfo> devices;

    for (auto& n : names)
        devices.add ({ n, juce::String (prefix) + juce::String (nextIdentifier++) });

    return devices;
}

juce::String FakeMidiDeviceLayer::nameOf (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier)
{
    for (auto& d : devices)
        if (d.identifier == identifier)
            return d.name;

    return {};
}

void FakeMidiDeviceLayer::setOutputs (const juce::StringArray& names)
{
    std::lock_guard<std::mutex> lock (mutex);
    outputs = makeDevices (names, "out-");
}

void FakeMidiDeviceLayer::setInputs (const juce::StringArray& names)
{
    std::lock_guard<std::mutex> lock (mutex);
    inputs = makeDevices (names, "in-");
}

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
std::unique_ptr<MidiDeviceLayer::Output> FakeMidiDeviceLayer::openOutput (const juce::String& identifier)
{
    bool slow = false;

    {
        std::lock_guard<std::mutex> lock (mutex);
        slow = slowDevices;
    }

    for (int i = 0; slow && i < 50; ++i)
        std::this_thread::yield();

    std::lock_guard<std::mutex> lock (mutex);
    const auto name = nameOf (outputs, identifier);

    if (name.isEmpty() || refused.count (name) > 0)
        return nullptr;

    ++openOutputs[name];
    log.add ("open " + name);
    return std::make_unique<FakeOutput> (*this, name);
}

void FakeMidiDeviceLayer::closeOutput (const juce::String& name)
{
    std::lock_guard<std::mutex> lock (mutex);

    if (sendsInProgress[name] > 0)
        ++cutSends;

    if (--openOutputs[name] == 0)
        openOutputs.erase (name);

    log.add ("close " + name);
}

void FakeMidiDeviceLayer::sendFrom (const juce::String& outputName, const juce::MidiMessage& message)
{
    bool slow = false;

    {
        std::lock_guard<std::mutex> lock (mutex);
        ++sendsInProgress[outputName];
        slow = slowDevices;
    }

    const auto* data = message.getRawData();
    std::vector<uint8_t> bytes;

    for (int i = 0; i < message.getRawDataSize(); ++i)
    {
        bytes.push_back (data[i]);

        if (slow)
            std::this_thread::yield();
    }

    {
        std::lock_guard<std::mutex> lock (mutex);
        --sendsInProgress[outputName];
        sent[outputName].push_back (std::move (bytes));
    }

    changed.notify_all();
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
    std::lock_guard<std::mutex> cbLock (callbackMutex);
    std::lock_guard<std::mutex> lock (mutex);
    const auto name = nameOf (inputs, identifier);

    // One open input per name: that is all a transport ever holds.
    if (name.isEmpty() || refused.count (name) > 0 || openInputs.count (name) > 0 || callback == nullptr)
        return nullptr;

    openInputs[name] = { callback, false };
    log.add ("open input " + name);
    return std::make_unique<FakeInput> (*this, name);
}

void FakeMidiDeviceLayer::setStarted (const juce::String& name, bool started)
{
    std::lock_guard<std::mutex> cbLock (callbackMutex);
    std::lock_guard<std::mutex> lock (mutex);
    auto it = openInputs.find (name);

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

void FakeMidiDeviceLayer::deliver (const juce::String& inputName, const juce::MidiMessage& message)
{
    std::unique_lock<std::mutex> lock (mutex);
    const auto number = ++deliveriesQueued;
    deliveries.push_back ({ inputName, message, number });
    changed.notify_all();
    changed.wait (lock, [&] { return deliveriesDone >= number || quitting; });
}

void FakeMidiDeviceLayer::deliveryLoop()
{
    for (;;)
    {
        Delivery next;

        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [this] { return quitting || ! deliveries.empty(); });

            if (quitting)
                return;

            next = std::move (deliveries.front());
            deliveries.pop_front();
        }

        {
            // callbackMutex alone keeps openInputs still while the callback runs.
            std::lock_guard<std::mutex> cbLock (callbackMutex);
            const auto it = openInputs.find (next.inputName);

            if (it != openInputs.end() && it->second.started)
                it->second.callback->handleIncomingMidiMessage (nullptr, next.message);
        }

        {
            std::lock_guard<std::mutex> lock (mutex);
            deliveriesDone = next.number;
        }

        changed.notify_all();
    }
}
