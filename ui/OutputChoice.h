#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

class CommandLineOptions;
class MidiDeviceLayer;

/**
    The output an unattended update goes to, as the command line names it:
    --output's text when given, else --outputid's number, else (without a
    window) the one output that is a device's own port, which is what a pedal
    in its update mode shows up as; a window's unattended start takes output 1
    then. Outputs are numbered as --list-outputs numbers them (1-based, the
    device layer's order), which is also the order of the window's list.

    The outputs are read once for a choice, and the output chosen is carried
    on by its identifier: a device that comes or goes before it opens shifts
    nothing.

    Message thread.
*/
class OutputChoice
{
public:
    /** One output as the lists show it. */
    struct Listed
    {
        juce::MidiDeviceInfo device;
        juce::String listedName;    ///< as the lists show it: a repeated name gets " (2)", " (3)"...
        bool hardware = false;      ///< a device's own port (MidiDeviceLayer::isHardwareOutput)
        juce::String usbPort;       ///< where the device is plugged (MidiDeviceLayer::usbPortOf); empty when unknown
    };

    /** What the command line names. */
    struct Request
    {
        juce::String text;                  ///< --output's; empty when not given
        int number = 1;                     ///< --outputid's, 1 when not given
        bool numberGiven = false;
        bool hardwareWhenUnnamed = false;   ///< nothing named: the one hardware output, never output 1
        bool newDeviceOnly = false;         ///< with hardwareWhenUnnamed: only one listed since notePresent
        juce::StringArray thereBefore;      ///< for newDeviceOnly: keyOf each output listed all along

        /** withoutWindow: an update with no window, which never guesses. */
        static Request from (const CommandLineOptions& options, bool withoutWindow);

        /** Whether nothing names the output, so that the one device's own port is taken. */
        bool namesNothing() const noexcept  { return text.isEmpty() && ! numberGiven && hardwareWhenUnnamed; }

        /** From now on, with nothing named, only a device's own port that is
            not listed now may be taken: one that was plugged in before (a
            keyboard, an audio interface) is never the pedal. */
        void notePresent (const juce::Array<Listed>& outputs);

        /** Forgets the outputs noted present that are no longer listed: one
            listed again later was plugged in again, after the start. */
        void forgetGone (const juce::Array<Listed>& outputs);
    };

    /** What tells an output apart from the one that was listed before it:
        its identifier (which the system may give again to the next device)
        and its name. */
    static juce::String keyOf (const Listed& listed);

    enum class Found
    {
        one,        ///< output names the output to open
        none,       ///< nothing listed (yet) fits: a wait may mend it
        several     ///< the request fits several outputs, which no wait mends
    };

    struct Result
    {
        Found found = Found::none;
        juce::MidiDeviceInfo output;    ///< for one
        juce::String whyNot;            ///< otherwise: why, "Nothing was sent." and the list
                                        ///< (or noOutputsText, with the system's reason)
        Listed listed;                  ///< for one: the output as the list showed it
        int number = 0;                 ///< for one: its number in that list
        juce::String whyThisOne;        ///< for one that nothing named: why it was taken
    };

    /** What is said where no output is listed: "There is no MIDI output.", or,
        where the system tells why (MidiDeviceLayer::whyNoMidi), that reason
        after it. */
    static juce::String noOutputsText (const juce::String& whyNoMidi);

    /** The layer's outputs, read once. */
    static juce::Array<Listed> readOutputs (MidiDeviceLayer& layer);

    /** One line per output, "N<tab>listed name<tab>identifier<tab>hardware" (or
        "software"), then "<tab>usb:PORT" where the USB port is known, N
        counted as --outputid counts; name and identifier as a terminal may
        receive them (VisibleText). */
    static juce::String describe (const juce::Array<Listed>& outputs);

    /** The outputs whose identifier is text, or whose listed name holds it
        (as it is, or as describe shows it: VisibleText), ignoring case, as
        1-based numbers. An identifier that equals text wins alone; an empty
        text matches nothing. "usb:PORT" matches the outputs of the device
        plugged into that USB port (Listed::usbPort), and no name. */
    static juce::Array<int> matching (const juce::Array<Listed>& outputs, const juce::String& text);

    /** The output the request names among the outputs listed now. */
    static Result choose (const Request& request, const juce::Array<Listed>& outputs,
                          const juce::String& whyNoMidi = {});
    static Result choose (const Request& request, MidiDeviceLayer& layer);

private:
    OutputChoice() = delete;
};
