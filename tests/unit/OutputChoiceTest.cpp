#include "ui/OutputChoice.h"

#include "support/FakeMidiDeviceLayer.h"
#include "ui/CommandLineOptions.h"

#include <gtest/gtest.h>

// --output TEXT: the identifier that equals it, or every name that holds it,
// ignoring case; numbered as --list-outputs numbers them.
TEST (OutputChoice, AnOutputIsFoundByItsIdentifierOrAPartOfItsName)
{
    juce::Array<juce::MidiDeviceInfo> outputs;
    outputs.add ({ "Midi Through Port-0", "14:0" });
    outputs.add ({ "Veltrava MIDI 1", "24:0" });
    outputs.add ({ "Veltrava MIDI 1", "28:0" });
    outputs.add ({ "Desk 24:0 port", "32:0" });
    const struct { const char* text; juce::Array<int> numbers; } table[] = {
        { "veltrava",       { 2, 3 } },
        { "THROUGH",        { 1 } },
        { "28:0",           { 3 } },
        { "24:0",           { 2 } },        // the identifier wins over a name that holds it
        { "synth",          {} },
        { "",               {} },
    };

    for (auto& row : table)
        EXPECT_EQ (OutputChoice::matching (outputs, row.text), row.numbers) << row.text;
}

// What the command line names, and what a script reads when it names nothing
// that is listed: the reason, that nothing was sent, and the outputs there are.
TEST (OutputChoice, TheTextWinsOverTheNumberAndAMissSaysWhyWithTheList)
{
    FakeMidiDeviceLayer devices;
    devices.setOutputs ({ "Synth", "Pedal A", "Pedal B" });
    const struct { const char* commandLine; int number; const char* says; } table[] = {
        { "--no-window --outputid 2",                     2,  "" },
        { "",                                   1,  "" },
        { "--no-window --outputid 4",                     0,  "There is no MIDI output number 4. Nothing was sent." },
        { "--output \"pedal b\" --outputid 1",  3,  "" },
        { "--output organ",                     0,  "No MIDI output matches \"organ\". Nothing was sent." },
        { "--output pedal",                     -1, "More than one MIDI output matches \"pedal\". Nothing was sent." },
    };

    for (auto& row : table)
    {
        juce::String whyNot;
        const auto options = CommandLineOptions::parse (row.commandLine);
        EXPECT_EQ (OutputChoice::find (options.outputText, options.outputNumber, devices, whyNot), row.number)
            << row.commandLine;

        if (row.number > 0)
            continue;

        EXPECT_TRUE (whyNot.startsWith (juce::String (row.says) + "\nThe MIDI outputs:\n")) << whyNot;
        EXPECT_TRUE (whyNot.contains ("Pedal B")) << whyNot;
    }

    FakeMidiDeviceLayer none;
    juce::String whyNot;
    EXPECT_EQ (OutputChoice::find ("pedal", 1, none, whyNot), 0);
    EXPECT_EQ (whyNot, "No MIDI output matches \"pedal\". Nothing was sent.\nThere is no MIDI output.");
}
