#pragma once

#include "devices/MidiDeviceLayer.h"

#include <memory>

/**
    One open juce::MidiOutput as the device layer's Output; deleting it closes
    the device. JUCE drops the system's result, so every send reads as sent and
    there is nothing to wait for: the output of platforms that have none of the
    project's own.
*/
class JuceMidiOutput : public MidiDeviceLayer::Output
{
public:
    explicit JuceMidiOutput (std::unique_ptr<juce::MidiOutput> openOutput);
    ~JuceMidiOutput() override;

    TxResult sendMessageNow (const juce::MidiMessage& message) override;

private:
    std::unique_ptr<juce::MidiOutput> device;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceMidiOutput)
};
