#include "transfer/JuceMidiDeviceLayer.h"

#include "transfer/AlsaAnnounceWatcher.h"
#include "transfer/AlsaRawMidiPort.h"
#include "transfer/AlsaSequencerOutput.h"
#include "transfer/InterfaceBaseClass.h"
#include "transfer/RawMidiOutput.h"
#include "transfer/WinMmDeviceWatcher.h"
#include "transfer/WinMmMidiOutput.h"

#include <algorithm>

/** Owns one open juce::MidiOutput; deleting it closes the device. JUCE drops the
    system's result, so every send reads as sent. */
class JuceMidiDeviceLayer::JuceOutput : public MidiDeviceLayer::Output
{
public:
    explicit JuceOutput (std::unique_ptr<juce::MidiOutput> openOutput)
        : device (std::move (openOutput)) {}

    SendResult sendMessageNow (const juce::MidiMessage& message) override
    {
        device->sendMessageNow (message);
        return SendResult::sent;
    }

private:
    std::unique_ptr<juce::MidiOutput> device;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceOutput)
};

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
JuceMidiDeviceLayer::JuceMidiDeviceLayer() = default;

JuceMidiDeviceLayer::~JuceMidiDeviceLayer()
{
    std::unique_ptr<MidiDeviceWatcher> stopping;

    {
        const std::lock_guard<std::mutex> lock (listenerLock);
        stopping = std::move (watcher);
    }
}

juce::Array<juce::MidiDeviceInfo> JuceMidiDeviceLayer::getOutputs()
{
    return juce::MidiOutput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> JuceMidiDeviceLayer::getInputs()
{
    return juce::MidiInput::getAvailableDevices();
}

std::unique_ptr<MidiDeviceLayer::Output> JuceMidiDeviceLayer::openOutput (const juce::String& identifier,
                                                                          OpenFailure* whyNot)
{
    if (whyNot != nullptr)
        *whyNot = OpenFailure::unavailable;

    std::unique_ptr<Output> output;

    // Built with VELTRAVA_GENERIC_MIDI, every system gets what the others get:
    // JUCE's outputs, and no watcher (addListener).
   #if JUCE_LINUX && JUCE_ALSA && ! VELTRAVA_GENERIC_MIDI
    // A device's own port: through its raw MIDI device, which waits for room
    // where the sequencer's bridge would cut or drop a message.
    if (const auto rawDevice = AlsaRawMidiPort::rawDeviceForSequencerPort (identifier); rawDevice.isNotEmpty())
    {
        if (auto port = AlsaRawMidiPort::open (rawDevice, whyNot))
            return std::make_unique<RawMidiOutput> (std::move (port),
                                                    std::chrono::milliseconds (InterfaceBaseClass::stallLimitMs));

        return nullptr;
    }

    output = AlsaSequencerOutput::open (identifier);
   #elif JUCE_WINDOWS && ! VELTRAVA_GENERIC_MIDI
    output = WinMmMidiOutput::open (identifier, whyNot);
   #else
    if (auto device = juce::MidiOutput::openDevice (identifier))
        output = std::make_unique<JuceOutput> (std::move (device));
   #endif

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

   #if (JUCE_LINUX || JUCE_WINDOWS) && ! VELTRAVA_GENERIC_MIDI
    if (watcher == nullptr)
        watcher = std::make_unique<MidiDeviceWatcher> ([this] { notifyListeners(); });
   #endif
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
