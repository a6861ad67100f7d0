#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

class MidiDeviceLayer;

/**
    The output an unattended update goes to, as the command line names it:
    --output's text when given, else --outputid's number. Outputs are numbered
    as --list-outputs numbers them (1-based, the device layer's order), which
    is also the order of the window's list.

    Message thread.
*/
class OutputChoice
{
public:
    /** The outputs whose identifier is text, or whose name holds it, ignoring
        case, as 1-based numbers in outputs. An identifier that equals text wins
        alone; an empty text matches nothing. */
    static juce::Array<int> matching (const juce::Array<juce::MidiDeviceInfo>& outputs, const juce::String& text);

    /** The number of the output named among the layer's outputs by text (when
        not empty) or else by number: 0 when none is listed (yet), -1 when text
        names several, which no wait mends. Otherwise whyNot says why, then
        "Nothing was sent." and the list of outputs. */
    static int find (const juce::String& text, int number, MidiDeviceLayer& layer, juce::String& whyNot);

private:
    OutputChoice() = delete;
};
