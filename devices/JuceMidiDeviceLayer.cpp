#include "devices/JuceMidiDeviceLayer.h"

#include "devices/MidiSystemNames.h"

#include <algorithm>
#include <atomic>

namespace
{
    std::atomic<MidiDeviceLayer*> installedLayer { nullptr };   // not owned
}

// The process-wide layer is defined beside its default, so that the interface
// knows nothing of the system's devices.
MidiDeviceLayer& MidiDeviceLayer::getCurrent()
{
    if (auto* layer = installedLayer.load())
        return *layer;

    // Holds no state of its own, so it may live until the process ends.
    static JuceMidiDeviceLayer juceDevices;
    return juceDevices;
}

void MidiDeviceLayer::setCurrent (MidiDeviceLayer* layerOrNullForJuce)
{
    installedLayer.store (layerOrNullForJuce);
}

/** Owns one open juce::MidiInput; JUCE's destructor stops it and ends its callbacks. */
class JuceMidiDeviceLayer::JuceInput : public MidiDeviceLayer::Input
{
public:
    explicit JuceInput (std::unique_ptr<juce::MidiInput> openInput)
        : device (std::move (openInput)) {}

    void start() override   { device->start(); }
    void stop() override    { device->stop(); }

private:
    std::unique_ptr<juce::MidiInput> device;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceInput)
};

//==============================================================================
JuceMidiDeviceLayer::JuceMidiDeviceLayer()
{
    quietenPlatformLibrary();
}

JuceMidiDeviceLayer::~JuceMidiDeviceLayer()
{
    std::unique_ptr<MidiDeviceWatcher> stopping;

    {
        const std::lock_guard<std::mutex> lock (listenerLock);
        stopping = std::move (watcher);
    }
}

juce::Array<juce::MidiDeviceInfo> JuceMidiDeviceLayer::withPlatformNames (juce::Array<juce::MidiDeviceInfo> devices)
{
    // Names enter here: whatever shows, matches or writes a name has it as
    // the platform's rule made it.
    for (auto& d : devices)
        d.name = MidiSystemNames::fromLibrary (d.name);

    return devices;
}

juce::Array<juce::MidiDeviceInfo> JuceMidiDeviceLayer::getOutputs()
{
    return withPlatformNames (juce::MidiOutput::getAvailableDevices());
}

juce::Array<juce::MidiDeviceInfo> JuceMidiDeviceLayer::getInputs()
{
    return withPlatformNames (juce::MidiInput::getAvailableDevices());
}

std::unique_ptr<MidiDeviceLayer::Output> JuceMidiDeviceLayer::openOutput (const juce::String& identifier,
                                                                          OpenFailure* whyNot)
{
    if (whyNot != nullptr)
        *whyNot = OpenFailure::unavailable;

    auto output = openPlatformOutput (identifier, whyNot);

    if (output != nullptr && whyNot != nullptr)
        *whyNot = OpenFailure::none;

    return output;
}

std::unique_ptr<MidiDeviceLayer::Input> JuceMidiDeviceLayer::openInput (const juce::String& identifier,
                                                                        juce::MidiInputCallback* callback)
{
    if (auto device = juce::MidiInput::openDevice (identifier, callback))
        return std::make_unique<JuceInput> (std::move (device));

    return nullptr;
}

//==============================================================================
void JuceMidiDeviceLayer::addListener (Listener* listener)
{
    const std::lock_guard<std::mutex> lock (listenerLock);

    if (listener == nullptr || std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
        return;

    listeners.push_back (listener);

    if (watcher == nullptr)
        watcher = MidiDeviceWatcher::make ([this] { notifyListeners(); });
}

void JuceMidiDeviceLayer::removeListener (Listener* listener)
{
    std::unique_ptr<MidiDeviceWatcher> stopping;

    {
        // Once the listener is out of the list under the lock, no call of it runs.
        const std::lock_guard<std::mutex> lock (listenerLock);
        listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());

        if (listeners.empty())
            stopping = std::move (watcher);
    }

    // Stopped outside the lock: its thread may be waiting for it in notifyListeners.
}

void JuceMidiDeviceLayer::notifyListeners()
{
    const std::lock_guard<std::mutex> lock (listenerLock);

    for (auto* l : listeners)
        l->midiDevicesChanged();
}
