/*
 * Sends through one output connection, picked by number or by device. A number is first turned
 * into a device, so both ways open it in selectOutput, which then notifies listeners.
 */
#include "transfer/WindowlessTransport.h"

// The layer is bound before output, which is built on it; the members' declaration order ensures
// this.
WindowlessTransport::WindowlessTransport (MidiDeviceLayer* deviceLayer)
    : layer (deviceLayer != nullptr ? *deviceLayer : MidiDeviceLayer::getCurrent()),
      output (layer)
{
}

WindowlessTransport::~WindowlessTransport() = default;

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
    // Number 1 is index 0; number 0 becomes -1, fails the range check and selects an empty device.
    selectOutput (juce::isPositiveAndBelow (id - 1, outputs.size()) ? outputs[id - 1] : juce::MidiDeviceInfo());
}

void WindowlessTransport::selectOutput (const juce::MidiDeviceInfo& device)
{
    chosen = device;
    openOutputOn (output, device);
    sendChangeMessage();
}
