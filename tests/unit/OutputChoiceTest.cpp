#include "ui/OutputChoice.h"

#include "support/FakeMidiDeviceLayer.h"
#include "ui/CommandLineOptions.h"

#include <gtest/gtest.h>

// --output TEXT: the identifier that equals it, or every listed name that
// holds it ("(2)" included), ignoring case; numbered as --list-outputs numbers them.
TEST (OutputChoice, AnOutputIsFoundByItsIdentifierOrAPartOfItsListedName)
{
    juce::Array<OutputChoice::Listed> outputs;
    outputs.add ({ { "Midi Through Port-0", "14:0" }, "Midi Through Port-0", false });
    outputs.add ({ { "Veltrava MIDI 1", "24:0" }, "Veltrava MIDI 1", true });
    outputs.add ({ { "Veltrava MIDI 1", "28:0" }, "Veltrava MIDI 1 (2)", true });
    outputs.add ({ { "Desk 24:0 port", "32:0" }, "Desk 24:0 port", false });
    const struct { const char* text; juce::Array<int> numbers; } table[] = {
        { "veltrava",           { 2, 3 } },
        { "Veltrava MIDI 1 (2)", { 3 } },    // as --list-outputs shows it
        { "THROUGH",            { 1 } },
        { "28:0",               { 3 } },
        { "24:0",               { 2 } },        // the identifier wins over a name that holds it
        { "synth",              {} },
        { "",                   {} },
    };

    for (auto& row : table)
        EXPECT_EQ (OutputChoice::matching (outputs, row.text), row.numbers) << row.text;
}

// What the command line names, with and without a window, and what a script
// reads when it names nothing that is listed: the reason, that nothing was
// sent, and the outputs there are, the devices' own ports marked. Without a
// window nothing is guessed: no output named is the one hardware output.
TEST (OutputChoice, TheCommandLineNamesOneOutputOrNoneAndNeverGuessesWithoutAWindow)
{
    using Found = OutputChoice::Found;
    const struct
    {
        juce::StringArray outputs;
        juce::StringArray hardware;
        const char* commandLine;
        Found found;
        const char* output;     // the one found, or what whyNot starts with
    } table[] = {
        { { "Synth", "Pedal A", "Pedal B" }, {},             "--no-window --outputid 2",          Found::one,  "Pedal A" },
        { { "Synth", "Pedal A", "Pedal B" }, {},             "--no-window --outputid 4",          Found::none, "There is no MIDI output number 4. Nothing was sent." },
        { { "Synth", "Pedal A", "Pedal B" }, {},             "--output \"pedal b\" --outputid 1", Found::one,  "Pedal B" },
        { { "Synth", "Pedal A", "Pedal B" }, {},             "--output organ",                    Found::none, "No MIDI output matches \"organ\". Nothing was sent." },
        { { "Synth", "Pedal A", "Pedal B" }, {},             "--output pedal",                    Found::several, "More than one MIDI output matches \"pedal\". Nothing was sent." },
        { { "Synth", "Pedal A", "Pedal B" }, { "Pedal B" },  "--no-window",                       Found::one,  "Pedal B" },
        { { "Synth", "Pedal A", "Pedal B" }, {},             "--no-window",                       Found::none, "No MIDI output is a device's own port" },
        { { "Synth", "Pedal A", "Pedal B" }, { "Pedal A", "Pedal B" }, "--no-window",             Found::several, "More than one MIDI output is a device's own port" },
        { { "Synth", "Pedal A", "Pedal B" }, { "Pedal A", "Pedal B" }, "--no-window --outputid 3", Found::one, "Pedal B" },
        { {},                                {},             "--no-window",                       Found::none, "No MIDI output is a device's own port" },
    };

    for (auto& row : table)
    {
        SCOPED_TRACE (row.commandLine);
        FakeMidiDeviceLayer devices;
        devices.setOutputs (row.outputs);

        for (auto& name : row.hardware)
            devices.setHardware (name, true);

        const auto options = CommandLineOptions::parse (row.commandLine);
        const auto result = OutputChoice::choose (OutputChoice::Request::from (options, options.noWindow), devices);
        EXPECT_EQ (result.found, row.found);

        if (row.found == Found::one)
        {
            EXPECT_EQ (result.output.name, row.output);
            EXPECT_TRUE (result.output.identifier.isNotEmpty());
            continue;
        }

        EXPECT_TRUE (result.whyNot.startsWith (row.output)) << result.whyNot;
        EXPECT_TRUE (result.output.identifier.isEmpty());

        if (row.outputs.isEmpty())
            EXPECT_TRUE (result.whyNot.endsWith ("Nothing was sent.\nThere is no MIDI output.")) << result.whyNot;
        else
            EXPECT_TRUE (result.whyNot.contains ("\nThe MIDI outputs:\n1\tSynth\t")
                         && result.whyNot.contains ("\tsoftware\n")) << result.whyNot;
    }

    // A window's unattended start keeps output 1 when nothing is named.
    FakeMidiDeviceLayer devices;
    devices.setOutputs ({ "Midi Through Port-0", "Pedal" });
    devices.setHardware ("Pedal", true);
    const auto result = OutputChoice::choose (OutputChoice::Request::from (CommandLineOptions::parse ("--autoupdate"), false),
                                              devices);
    EXPECT_EQ (result.output.name, "Midi Through Port-0");
}
