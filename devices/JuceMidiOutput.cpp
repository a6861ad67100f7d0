/*
 * Hands each message straight to the owned JUCE device, on the calling thread.
 */
#include "devices/JuceMidiOutput.h"

JuceMidiOutput::JuceMidiOutput (std::unique_ptr<juce::MidiOutput> openOutput)
    : device (std::move (openOutput))
{
    // Must not be null: every send dereferences it.
    jassert (device != nullptr);
}

JuceMidiOutput::~JuceMidiOutput() = default;

TxResult JuceMidiOutput::sendMessageNow (const juce::MidiMessage& message)
{
    device->sendMessageNow (message);
    return txSent;
}
