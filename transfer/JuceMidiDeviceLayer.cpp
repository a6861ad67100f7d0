#include "transfer/JuceMidiDeviceLayer.h"

/** Owns one open juce::MidiOutput; deleting it closes the device. */
class JuceMidiDeviceLayer::JuceOutput : public MidiDeviceLayer::Output
{
public:
    explicit JuceOutput (std::unique_ptr<juce::MidiOutput> openOutput)
        : device (std::move (openOutput)) {}

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        device->sendMessageNow (message);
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
JuceMidiDeviceLayer::~JuceMidiDeviceLayer() = default;

juce::Array<juce::MidiDeviceInfo> JuceMidiDeviceLayer::getOutputs()
{
    return juce::MidiOutput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> JuceMidiDeviceLayer::getInputs()
{
    return juce::MidiInput::getAvailableDevices();
}

std::unique_ptr<MidiDeviceLayer::Output> JuceMidiDeviceLayer::openOutput (const juce::String& identifier)
{
    if (auto device = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<JuceOutput> (std::move (device));

    return nullptr;
}

std::unique_ptr<MidiDeviceLayer::Input> JuceMidiDeviceLayer::openInput (const juce::String& identifier,
                                                                        juce::MidiInputCallback* callback)
{
    if (auto device = juce::MidiInput::openDevice (identifier, callback))
        return std::make_unique<JuceInput> (std::move (device));

    return nullptr;
}
