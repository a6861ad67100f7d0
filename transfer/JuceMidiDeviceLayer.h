#pragma once

#include "transfer/MidiDeviceLayer.h"

/**
    The MIDI devices of the system, through JUCE's MidiOutput and MidiInput.

    Where the system offers no MIDI (on Linux: no ALSA sequencer), the lists are
    empty and every open gives nullptr.
*/
class JuceMidiDeviceLayer : public MidiDeviceLayer
{
public:
    JuceMidiDeviceLayer();
    ~JuceMidiDeviceLayer() override;

    juce::Array<juce::MidiDeviceInfo> getOutputs() override;
    juce::Array<juce::MidiDeviceInfo> getInputs() override;
    std::unique_ptr<Output> openOutput (const juce::String& identifier) override;
    std::unique_ptr<Input> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override;

private:
    class JuceOutput;
    class JuceInput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceMidiDeviceLayer)
};
