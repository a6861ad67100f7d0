/*
 * Picks the one MIDI output an update is sent to, or refuses with a text that says why.
 * readOutputs() takes a snapshot of the system's outputs, and choose() applies a request to it: a
 * text first, then a number, then the sole hardware port. Outputs are numbered from 1 throughout,
 * so an array index is the number less one. A request can also remember which outputs were there
 * before: notePresent() records them, forgetGone() drops those that have since left, and choose()
 * then sets the remaining ones apart when nothing was named.
 */
#include "ui/OutputChoice.h"

#include "devices/MidiDeviceLayer.h"
#include "devices/VisibleText.h"
#include "transfer/MidiDeviceList.h"
#include "ui/CommandLineOptions.h"

namespace
{
    const juce::String usbPrefix ("usb:");

    // Names as a sentence lists them: "A", "B" and "C".
    juce::String quotedNames (const juce::Array<OutputChoice::Listed>& outputs, const juce::Array<int>& numbers)
    {
        juce::StringArray names;

        for (const auto n : numbers)
            names.add ("\"" + VisibleText::of (outputs[n - 1].listedName) + "\"");

        // With one name or none there is no last name to join with "and"; an empty list gives an
        // empty text.
        if (names.size() < 2)
            return names.joinIntoString ("");

        // A copy, so it stays valid when the name is removed from the array on the next line.
        const auto last = names[names.size() - 1];
        names.remove (names.size() - 1);
        return names.joinIntoString (", ") + " and " + last;
    }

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

// Two listings count as the same device only when identifier and name both agree, so another
// device that turns up under a known identifier still counts as new. The line break keeps the two
// parts from running together.
juce::String OutputChoice::keyOf (const Listed& listed)
{
    return listed.device.identifier + "\n" + listed.device.name;
}

// Replaces what was remembered before. An empty list still switches the request to new devices, so
// any hardware port that appears later qualifies.
void OutputChoice::Request::notePresent (const juce::Array<Listed>& outputs)
{
    newDeviceOnly = true;
    thereBefore.clear();

    for (const auto& o : outputs)
        thereBefore.add (keyOf (o));
}

// Only removes, never adds. A device that was there at the start, is unplugged and comes back
// therefore counts as new, provided this was called while it was away.
void OutputChoice::Request::forgetGone (const juce::Array<Listed>& outputs)
{
    juce::StringArray listed;

    for (const auto& o : outputs)
        listed.add (keyOf (o));

    // Runs from the end because a removal moves the later entries down; going forwards would skip
    // the one after it.
    for (int i = thereBefore.size(); --i >= 0;)
        if (! listed.contains (thereBefore[i]))
            thereBefore.remove (i);
}

juce::Array<OutputChoice::Listed> OutputChoice::readOutputs (MidiDeviceLayer& layer)
{
    const auto devices = layer.getOutputs();
    // The names are paired with the devices by index below, so both lists must have the same order
    // and length.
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
             << (o.hardware ? "hardware" : "software");

        // The port comes last because it may be absent; the four columns before it keep their
        // places in every row.
        if (o.usbPort.isNotEmpty())
            text << "\tusb:" << o.usbPort;

        text << '\n';
    }

    return text;
}

// Returns the numbers of the outputs a text means, trying the strictest reading first: a USB port,
// then a whole identifier, then a part of a name. A text that starts with the prefix is never
// tried as an identifier or a name.
juce::Array<int> OutputChoice::matching (const juce::Array<Listed>& outputs, const juce::String& text)
{
    juce::Array<int> numbers;

    if (text.isEmpty())
        return numbers;

    // A socket of a hub: every output of the device plugged into it.
    if (text.startsWithIgnoreCase (usbPrefix))
    {
        const auto port = text.substring (usbPrefix.length());

        // The port must agree in full, so "usb:1-4" does not take a device at 1-4.2. Without the
        // test for an empty port, a bare "usb:" would match every output whose port is not known.
        for (int i = 0; i < outputs.size(); ++i)
            if (port.isNotEmpty() && outputs.getReference (i).usbPort == port)
                numbers.add (i + 1);

        return numbers;
    }

    // A whole identifier settles the matter at once, even if the same text also occurs in other
    // outputs' names and would have been ambiguous there.
    for (int i = 0; i < outputs.size(); ++i)
        if (outputs.getReference (i).device.identifier.equalsIgnoreCase (text))
            return { i + 1 };

    // The name is searched both as listed and in the form describe() prints, so a text copied from
    // that list matches too. An output that matches both ways is added once.
    for (int i = 0; i < outputs.size(); ++i)
        if (outputs.getReference (i).listedName.containsIgnoreCase (text)
              || VisibleText::of (outputs.getReference (i).listedName).containsIgnoreCase (text))
            numbers.add (i + 1);

    return numbers;
}

OutputChoice::Result OutputChoice::choose (const Request& request, MidiDeviceLayer& layer)
{
    const auto outputs = readOutputs (layer);
    // The layer is asked for a reason only when the list is empty; otherwise a refusal explains
    // itself by the outputs listed.
    return choose (request, outputs, outputs.isEmpty() ? layer.whyNoMidi() : juce::String());
}

OutputChoice::Result OutputChoice::choose (const Request& request, const juce::Array<Listed>& outputs,
                                           const juce::String& whyNoMidi)
{
    const auto notFound = [&outputs, &whyNoMidi] (Found found, const juce::String& why)
    {
        // Where the system's MIDI cannot be reached, that is the one reason.
        if (outputs.isEmpty() && whyNoMidi.isNotEmpty())
            return Result { found, {}, noOutputsText (whyNoMidi) + " Nothing was sent.", {}, 0, {} };

        return Result { found, {}, why + " Nothing was sent.\n" + outputsText (outputs, whyNoMidi), {}, 0, {} };
    };

    // The number must already be known to lie between 1 and the size of the list; the callers
    // below check it or take it from matches.
    const auto found = [&outputs] (int number)
    {
        return Result { Found::one, outputs[number - 1].device, {}, outputs[number - 1], number, {} };
    };

    // A text takes precedence over a number, and neither looks at the outputs remembered from
    // before: a device named outright is accepted even if it was there at the start.
    if (request.text.isNotEmpty())
    {
        const auto matches = matching (outputs, request.text);

        if (matches.size() == 1)
            return found (matches.getFirst());

        return notFound (matches.isEmpty() ? Found::none : Found::several,
                         juce::String (matches.isEmpty() ? "No MIDI output matches \"" : "More than one MIDI output matches \"")
                           + VisibleText::of (request.text) + "\".");
    }

    // Also reached when no number was given but the request does not ask for a hardware port; the
    // number it holds then serves as the default. With three outputs, 3 is tested as 2 and
    // accepted, while 0 and 4 are refused.
    if (request.numberGiven || ! request.hardwareWhenUnnamed)
    {
        if (juce::isPositiveAndBelow (request.number - 1, outputs.size()))
            return found (request.number);

        return notFound (Found::none, "There is no MIDI output number " + juce::String (request.number) + ".");
    }

    // Nothing named: the one device's own port, or nothing at all. Where
    // only a device plugged in since the start may be the pedal, those
    // listed before are set apart.
    juce::Array<int> hardware, before;

    // Software outputs are passed over. With hardware ports 1 and 3, of which 1 was there before,
    // "before" holds 1 and "hardware" holds 3, so output 3 is chosen; without the memory both
    // would be candidates and the choice refused.
    for (int i = 0; i < outputs.size(); ++i)
    {
        const auto& o = outputs.getReference (i);

        if (o.hardware)
            (request.newDeviceOnly && request.thereBefore.contains (keyOf (o)) ? before : hardware).add (i + 1);
    }

    if (hardware.size() == 1)
    {
        // The reason is filled in for this automatic choice alone; a pick by text or number leaves
        // it empty.
        auto result = found (hardware.getFirst());
        result.whyThisOne = request.newDeviceOnly ? "the only device's own port to appear since the start"
                                                  : "the only device's own port listed";
        return result;
    }

    if (! request.newDeviceOnly)
        return notFound (hardware.isEmpty() ? Found::none : Found::several,
                         hardware.isEmpty() ? "No MIDI output is a device's own port (a pedal in its update mode shows up as one)."
                                            : "More than one MIDI output is a device's own port: name the pedal's with "
                                              "--output TEXT or --outputid N.");

    // Ends both refusals below, so that a user whose pedal was plugged in too early sees its name
    // among the ports set aside.
    const auto thereBefore = before.isEmpty()
                               ? juce::String()
                               : " There before the start, and so not the pedal: " + quotedNames (outputs, before) + ".";

    if (hardware.isEmpty())
        return notFound (Found::none,
                         "No device's own MIDI port appeared since the start (the pedal, plugged in "
                         "after the start in its update mode, shows up as one)." + thereBefore);

    // Two or more candidates remain here. Sending to a guess could reach the wrong device, so
    // nothing is chosen.
    return notFound (Found::several,
                     "More than one device's own MIDI port appeared since the start: " + quotedNames (outputs, hardware)
                       + "; name the pedal's with --output TEXT." + thereBefore);
}
