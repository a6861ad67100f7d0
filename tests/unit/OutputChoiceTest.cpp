#include "ui/OutputChoice.h"

#include "support/FakeMidiDeviceLayer.h"
#include "ui/CommandLineOptions.h"

#include <gtest/gtest.h>

#include <vector>

// --output TEXT: the identifier that equals it, or every listed name that
// holds it ("(2)" included), ignoring case; numbered as --list-outputs numbers them.
TEST (OutputChoice, AnOutputIsFoundByItsIdentifierOrAPartOfItsListedName)
{
    juce::Array<OutputChoice::Listed> outputs;
    outputs.add ({ { "Midi Through Port-0", "14:0" }, "Midi Through Port-0", false, {} });
    outputs.add ({ { "Veltrava MIDI 1", "24:0" }, "Veltrava MIDI 1", true, {} });
    outputs.add ({ { "Veltrava MIDI 1", "28:0" }, "Veltrava MIDI 1 (2)", true, {} });
    outputs.add ({ { "Desk 24:0 port", "32:0" }, "Desk 24:0 port", false, {} });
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

// A bench names a socket of its hub: "usb:PORT" matches the device plugged in
// there (each of its outputs), whatever it is called, and never a name.
TEST (OutputChoice, AUsbPortNamesTheOutputsOfTheDevicePluggedInThere)
{
    juce::Array<OutputChoice::Listed> outputs;
    outputs.add ({ { "Midi Through Port-0", "14-0" }, "Midi Through Port-0", false, {} });
    outputs.add ({ { "Veltrava MIDI 1", "24-0" }, "Veltrava MIDI 1", true, "1-1.4" });
    outputs.add ({ { "Veltrava MIDI 1", "28-0" }, "Veltrava MIDI 1 (2)", true, "1-1.3" });
    outputs.add ({ { "Dual MIDI 1", "32-0" }, "Dual MIDI 1", true, "1-1" });
    outputs.add ({ { "Dual MIDI 2", "32-1" }, "Dual MIDI 2", true, "1-1" });
    outputs.add ({ { "usb:1-1.4 (a program's port)", "129-0" }, "usb:1-1.4 (a program's port)", false, {} });
    const struct { const char* text; juce::Array<int> numbers; } table[] = {
        { "usb:1-1.4",  { 2 } },
        { "USB:1-1.3",  { 3 } },
        { "usb:1-1",    { 4, 5 } },     // a port is its whole path, not a beginning of one
        { "usb:1-1.",   {} },
        { "usb:2-1",    {} },
        { "usb:",       {} },
    };

    for (auto& row : table)
        EXPECT_EQ (OutputChoice::matching (outputs, row.text), row.numbers) << row.text;

    // The list says where each device is, in the form --output takes.
    EXPECT_EQ (OutputChoice::describe ({ outputs[0], outputs[1] }),
               "1\tMidi Through Port-0\t14-0\tsoftware\n2\tVeltrava MIDI 1\t24-0\thardware\tusb:1-1.4\n");
}

// With --wait and nothing named, a device's port listed at the start is never
// the pedal: only one plugged in since may be taken, and one unplugged and
// plugged in again meanwhile was plugged in since. The words say which were
// there before and which came.
TEST (OutputChoice, AWaitTakesOnlyADevicePluggedInSinceTheStart)
{
    using Found = OutputChoice::Found;
    const OutputChoice::Listed through { { "Midi Through Port-0", "14-0" }, "Midi Through Port-0", false, {} };
    const OutputChoice::Listed keys { { "Keys MIDI 1", "20-0" }, "Keys MIDI 1", true, "1-1" };
    const OutputChoice::Listed pedal { { "Veltrava MIDI 1", "24-0" }, "Veltrava MIDI 1", true, "2-1" };
    // The pedal on the number the keyboard had: the system gives numbers again.
    const OutputChoice::Listed pedalOnKeysNumber { { "Veltrava MIDI 1", "20-0" }, "Veltrava MIDI 1", true, "1-1" };
    const OutputChoice::Listed other { { "Other MIDI 1", "28-0" }, "Other MIDI 1", true, {} };

    const struct
    {
        const char* name;
        std::vector<OutputChoice::Listed> atStart;
        std::vector<std::vector<OutputChoice::Listed>> looks;     // what later looks list, in turn
        Found found;
        const char* output;     // the one found, or what whyNot starts with
        const char* alsoSays;
    } table[] = {
        { "the keyboard alone",           { through, keys }, { { through, keys } },
          Found::none, "No device's own MIDI port appeared since the start", "There before the start, and so not the pedal: \"Keys MIDI 1\"." },
        { "the pedal comes",              { through, keys }, { { through, keys }, { through, keys, pedal } },
          Found::one, "Veltrava MIDI 1", "the only device's own port to appear since the start" },
        { "two come",                     { through, keys }, { { through, keys, pedal, other } },
          Found::several, "More than one device's own MIDI port appeared since the start: \"Veltrava MIDI 1\" and \"Other MIDI 1\"",
          "There before the start, and so not the pedal: \"Keys MIDI 1\"." },
        { "on the keyboard's number",     { through, keys }, { { through }, { through, pedalOnKeysNumber } },
          Found::one, "Veltrava MIDI 1", "" },
        { "the keyboard plugged in again", { keys }, { { through }, { through, keys } },
          Found::one, "Keys MIDI 1", "" },
        { "the pedal there before",       { pedal }, { { pedal } },
          Found::none, "No device's own MIDI port appeared since the start", "\"Veltrava MIDI 1\"" },
    };

    const auto asArray = [] (const std::vector<OutputChoice::Listed>& v)
    {
        juce::Array<OutputChoice::Listed> a;

        for (const auto& o : v)
            a.add (o);

        return a;
    };

    for (auto& row : table)
    {
        SCOPED_TRACE (row.name);
        auto request = OutputChoice::Request::from (CommandLineOptions::parse ("--no-window --wait 60"), true);
        ASSERT_TRUE (request.namesNothing());
        request.notePresent (asArray (row.atStart));
        OutputChoice::Result result;

        for (auto& look : row.looks)
        {
            const auto listed = asArray (look);
            request.forgetGone (listed);
            result = OutputChoice::choose (request, listed);
        }

        EXPECT_EQ (result.found, row.found);

        if (row.found == Found::one)
        {
            EXPECT_EQ (result.output.name, juce::String (row.output));
            EXPECT_TRUE (result.whyThisOne.contains (row.alsoSays)) << result.whyThisOne;
        }
        else
        {
            EXPECT_TRUE (result.whyNot.startsWith (row.output)) << result.whyNot;
            EXPECT_TRUE (result.whyNot.contains (row.alsoSays)) << result.whyNot;
            EXPECT_TRUE (result.whyNot.contains ("Nothing was sent.")) << result.whyNot;
        }
    }

    // Without a wait, the one device's own port listed is taken, and the
    // first line can say why.
    const auto once = OutputChoice::choose (OutputChoice::Request::from (CommandLineOptions::parse ("--no-window"), true),
                                            { through, keys });
    EXPECT_EQ (once.found, Found::one);
    EXPECT_EQ (once.whyThisOne, "the only device's own port listed");
}
