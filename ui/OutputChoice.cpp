#include "ui/OutputChoice.h"

#include "devices/MidiDeviceLayer.h"
#include "devices/VisibleText.h"
#include "transfer/MidiDeviceList.h"
#include "ui/CommandLineOptions.h"

namespace
{
    juce::String outputsText (const juce::Array<OutputChoice::Listed>& outputs, const juce::String& whyNoMidi)
    {
        return outputs.isEmpty() ? OutputChoice::noOutputsText (whyNoMidi)
                                 : ("The MIDI outputs:\n" + OutputChoice::describe (outputs)).trimEnd();
    }
}

juce::String OutputChoice::noOutputsText (const juce::String& whyNoMidi)
{
    return whyNoMidi.isEmpty() ? juce::String ("There is no MIDI output.")
                               : "There is no MIDI output: " + whyNoMidi + ".";
}

OutputChoice::Request OutputChoice::Request::from (const CommandLineOptions& options, bool withoutWindow)
{
    Request r;
    r.text = options.outputText;
    r.number = options.outputNumber;
    r.numberGiven = options.outputNumberGiven;
    r.hardwareWhenUnnamed = withoutWindow;
    return r;
}

juce::Array<OutputChoice::Listed> OutputChoice::readOutputs (MidiDeviceLayer& layer)
{
    const auto devices = layer.getOutputs();
    const auto names = MidiDeviceList::namesAsListed (devices);
    juce::Array<Listed> outputs;

    for (int i = 0; i < devices.size(); ++i)
    {
        const auto& device = devices.getReference (i);
        outputs.add ({ device, names[i], layer.isHardwareOutput (device.identifier), layer.usbPortOf (device.identifier) });
    }

    return outputs;
}

juce::String OutputChoice::describe (const juce::Array<Listed>& outputs)
{
    juce::String text;

    for (int i = 0; i < outputs.size(); ++i)
    {
        const auto& o = outputs.getReference (i);
        text << (i + 1) << '\t' << VisibleText::of (o.listedName) << '\t' << VisibleText::of (o.device.identifier) << '\t'
             << (o.hardware ? "hardware" : "software") << '\n';
    }

    return text;
}

juce::Array<int> OutputChoice::matching (const juce::Array<Listed>& outputs, const juce::String& text)
{
    juce::Array<int> numbers;

    if (text.isEmpty())
        return numbers;

    for (int i = 0; i < outputs.size(); ++i)
        if (outputs.getReference (i).device.identifier.equalsIgnoreCase (text))
            return { i + 1 };

    for (int i = 0; i < outputs.size(); ++i)
        if (outputs.getReference (i).listedName.containsIgnoreCase (text)
              || VisibleText::of (outputs.getReference (i).listedName).containsIgnoreCase (text))
            numbers.add (i + 1);

    return numbers;
}

OutputChoice::Result OutputChoice::choose (const Request& request, MidiDeviceLayer& layer)
{
    const auto outputs = readOutputs (layer);
    return choose (request, outputs, outputs.isEmpty() ? layer.whyNoMidi() : juce::String());
}

OutputChoice::Result OutputChoice::choose (const Request& request, const juce::Array<Listed>& outputs,
                                           const juce::String& whyNoMidi)
{
    const auto notFound = [&outputs, &whyNoMidi] (Found found, const juce::String& why)
    {
        // Where the system's MIDI cannot be reached, that is the one reason.
        if (outputs.isEmpty() && whyNoMidi.isNotEmpty())
            return Result { found, {}, noOutputsText (whyNoMidi) + " Nothing was sent.", {}, 0 };

        return Result { found, {}, why + " Nothing was sent.\n" + outputsText (outputs, whyNoMidi), {}, 0 };
    };

    const auto found = [&outputs] (int number)
    {
        return Result { Found::one, outputs[number - 1].device, {}, outputs[number - 1], number };
    };

    if (request.text.isNotEmpty())
    {
        const auto matches = matching (outputs, request.text);

        if (matches.size() == 1)
            return found (matches.getFirst());

        return notFound (matches.isEmpty() ? Found::none : Found::several,
                         juce::String (matches.isEmpty() ? "No MIDI output matches \"" : "More than one MIDI output matches \"")
                           + VisibleText::of (request.text) + "\".");
    }

    if (request.numberGiven || ! request.hardwareWhenUnnamed)
    {
        if (juce::isPositiveAndBelow (request.number - 1, outputs.size()))
            return found (request.number);

        return notFound (Found::none, "There is no MIDI output number " + juce::String (request.number) + ".");
    }

    // Nothing named: the one device's own port, or nothing at all.
    juce::Array<int> hardware;

    for (int i = 0; i < outputs.size(); ++i)
        if (outputs.getReference (i).hardware)
            hardware.add (i + 1);

    if (hardware.size() == 1)
        return found (hardware.getFirst());

    return notFound (hardware.isEmpty() ? Found::none : Found::several,
                     hardware.isEmpty() ? "No MIDI output is a device's own port (a pedal in its update mode shows up as one)."
                                        : "More than one MIDI output is a device's own port: name the pedal's with "
                                          "--output TEXT or --outputid N.");
}
