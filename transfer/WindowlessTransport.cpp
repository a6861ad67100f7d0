#include "transfer/WindowlessTransport.h"

WindowlessTransport::WindowlessTransport (MidiDeviceLayer* deviceLayer)
    : layer (deviceLayer != nullptr ? *deviceLayer : MidiDeviceLayer::getCurrent()),
      output (layer)
{
}

WindowlessTransport::~WindowlessTransport() = default;

juce::Array<int> WindowlessTransport::outputsMatching (const juce::Array<juce::MidiDeviceInfo>& devices,
                                                       const juce::String& text)
{
    juce::Array<int> numbers;

    if (text.isEmpty())
        return numbers;

    for (int i = 0; i < devices.size(); ++i)
        if (devices.getReference (i).identifier.equalsIgnoreCase (text))
            return { i + 1 };

    for (int i = 0; i < devices.size(); ++i)
        if (devices.getReference (i).name.containsIgnoreCase (text))
            numbers.add (i + 1);

    return numbers;
}

juce::Array<juce::MidiDeviceInfo> WindowlessTransport::getOutputs() const
{
    return layer.getOutputs();
}

unsigned long WindowlessTransport::Rx (void*, unsigned long)
{
    return 0;
}

int WindowlessTransport::Tx (const void* data, unsigned long length)
{
    return output.send (data, length);
}

int WindowlessTransport::Flush()
{
    return output.drain (std::chrono::milliseconds (stallLimitMs));
}

bool WindowlessTransport::IsConnected()
{
    return output.isOpen() && ! output.hasGone();
}

void WindowlessTransport::setOutputDevice (int id)
{
    const auto outputs = layer.getOutputs();
    chosen = juce::isPositiveAndBelow (id - 1, outputs.size()) ? outputs[id - 1] : juce::MidiDeviceInfo();

    const auto failure = output.open (chosen.identifier);

    lastRefusal = output.isOpen()                                        ? Refusal::none
                : failure == MidiDeviceLayer::OpenFailure::inUse         ? Refusal::inUse
                : failure == MidiDeviceLayer::OpenFailure::noRawDevice   ? Refusal::noRawDevice
                                                                         : Refusal::none;

    if (lastRefusal != Refusal::none && onOutputRefused)
        onOutputRefused (lastRefusal, chosen.name);

    sendChangeMessage();
}
