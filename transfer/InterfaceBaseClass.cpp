#include "transfer/InterfaceBaseClass.h"

#include "devices/VisibleText.h"
#include "transfer/OutputConnection.h"

int InterfaceBaseClass::Flush()
{
    return txSent;
}

void InterfaceBaseClass::selectOutput (const juce::MidiDeviceInfo& device)
{
    int id = 0;

    if (device.identifier.isNotEmpty())
    {
        const auto outputs = MidiDeviceLayer::getCurrent().getOutputs();

        for (int i = 0; i < outputs.size() && id == 0; ++i)
            if (outputs.getReference (i).identifier == device.identifier)
                id = i + 1;
    }

    setOutputDevice (id);
}

juce::String InterfaceBaseClass::getWhyNoOutputs() const
{
    return {};
}


void InterfaceBaseClass::openOutputOn (OutputConnection& output, const juce::MidiDeviceInfo& device,
                                       const std::function<void()>& whenRefused)
{
    const auto failure = output.open (device.identifier);

    // The connection's state decides first: an open output gives none, whatever failure holds. Any
    // other kind of failure, such as unavailable, gives none too, so the call then returns without
    // a callback although the output is closed.
    lastRefusal = output.isOpen()                                    ? Refusal::none
                : failure == MidiDeviceLayer::OpenFailure::inUse       ? Refusal::inUse
                : failure == MidiDeviceLayer::OpenFailure::noRawDevice ? Refusal::noRawDevice
                                                                       : Refusal::none;

    if (lastRefusal == Refusal::none)
        return;

    if (whenRefused)
        whenRefused();

    if (onOutputRefused)
        onOutputRefused (lastRefusal, device.name);
}

juce::String InterfaceBaseClass::refusalTitle (Refusal why)
{
    switch (why)
    {
        case Refusal::inUse:        return "MIDI output in use";
        case Refusal::noRawDevice:  return "MIDI output cannot be written";
        case Refusal::none:         break;
    }

    return {};
}

juce::String InterfaceBaseClass::refusalText (Refusal why, const juce::String& outputName)
{
    const auto output = "The MIDI output \"" + VisibleText::of (outputName) + "\"";

    switch (why)
    {
        case Refusal::inUse:
            return output + " is in use by another program, so nothing can be sent to it.\n\n"
                   "Close the other program (or its connection to this output), then select the output again.";

        case Refusal::noRawDevice:
            return output + " is a device's own port, but its raw MIDI device could not be found or opened, "
                   "so nothing is sent to it: the other way to the device, through the ALSA sequencer, can cut "
                   "or drop messages while it reports them sent.\n\n"
                   "Unplug the device and plug it in again, then select the output again.";

        case Refusal::none:
            break;
    }

    return output + " could not be opened.";
}
