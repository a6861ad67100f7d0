#include "ui/OutputChoice.h"

#include "devices/MidiDeviceLayer.h"
#include "ui/CommandLineTool.h"

namespace
{
    juce::String outputsText (const juce::Array<juce::MidiDeviceInfo>& outputs)
    {
        const auto list = CommandLineTool::listOutputs (outputs);
        return list.isEmpty() ? juce::String ("There is no MIDI output.") : ("The MIDI outputs:\n" + list).trimEnd();
    }
}

juce::Array<int> OutputChoice::matching (const juce::Array<juce::MidiDeviceInfo>& outputs, const juce::String& text)
{
    juce::Array<int> numbers;

    if (text.isEmpty())
        return numbers;

    for (int i = 0; i < outputs.size(); ++i)
        if (outputs.getReference (i).identifier.equalsIgnoreCase (text))
            return { i + 1 };

    for (int i = 0; i < outputs.size(); ++i)
        if (outputs.getReference (i).name.containsIgnoreCase (text))
            numbers.add (i + 1);

    return numbers;
}

int OutputChoice::find (const juce::String& text, int number, MidiDeviceLayer& layer, juce::String& whyNot)
{
    // One reading of the list: what is matched is what is listed.
    const auto outputs = layer.getOutputs();

    if (text.isNotEmpty())
    {
        const auto matches = matching (outputs, text);

        if (matches.size() == 1)
            return matches.getFirst();

        whyNot = juce::String (matches.isEmpty() ? "No MIDI output matches \"" : "More than one MIDI output matches \"")
                   + text + "\". Nothing was sent.\n" + outputsText (outputs);
        return matches.isEmpty() ? 0 : -1;
    }

    if (juce::isPositiveAndBelow (number - 1, outputs.size()))
        return number;

    whyNot = "There is no MIDI output number " + juce::String (number) + ". Nothing was sent.\n"
               + outputsText (outputs);
    return 0;
}
