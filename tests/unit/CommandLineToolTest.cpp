#include "support/FakeMidiDeviceLayer.h"
#include "ui/CommandLineOptions.h"
#include "ui/CommandLineTool.h"

#include <gtest/gtest.h>

// The options that answer at once: which one wins, what it prints, and that
// nothing after --file (the path) counts.
TEST (CommandLineTool, AnswersHelpVersionAndTheOutputListOnlyBeforeAFile)
{
    FakeMidiDeviceLayer devices;
    devices.setOutputs ({ "Midi Through Port-0", "Pedal MIDI 1", "Midi Through Port-0" });
    devices.setHardware ("Pedal MIDI 1", true);

    const auto outputs = "1\tMidi Through Port-0\tout-1\tsoftware\n"
                         "2\tPedal MIDI 1\tout-2\thardware\n"
                         "3\tMidi Through Port-0 (2)\tout-3\tsoftware\n";

    struct Case { const char* commandLine; const char* startsWith; };

    const Case cases[] = {
        { "--help",                            "Usage: " },
        { "--HELP --version",                  "Usage: " },
        { "--version",                         "Veltrava firmware updater 1.0; built-in firmware 1.0.01 - R473\n" },
        { "--list-outputs",                    outputs },
        { "--autoupdate --list-outputs",       outputs },
        { "--list-outputs --version",          "Veltrava firmware updater" },
        { "",                                  nullptr },
        { "--autoupdate --outputid 2",         nullptr },
        { "--helpful",                         nullptr },
        { "--file /tmp/--help",                nullptr },
        { "--file \"/tmp/a --version b.syx\"", nullptr },
        { "--version --file /tmp/a.syx",       "Veltrava firmware updater" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.commandLine);
        juce::String output;
        const auto options = CommandLineOptions::parse (c.commandLine);
        const auto status = CommandLineTool::run (options, output, &devices);

        EXPECT_EQ (options.tool != CommandLineOptions::Tool::none, c.startsWith != nullptr);

        if (c.startsWith == nullptr)
        {
            EXPECT_FALSE (status.has_value());
            EXPECT_TRUE (output.isEmpty());
            continue;
        }

        ASSERT_TRUE (status.has_value());
        EXPECT_EQ (*status, 0);
        EXPECT_TRUE (output.startsWith (c.startsWith)) << output;
    }

    // Every option the program takes is in the help.
    juce::String help;
    CommandLineTool::run (CommandLineOptions::parse ("--help"), help, &devices);

    for (auto* option : { "--autoupdate", "--outputid N", "--quit-on-failure", "--file PATH", "--list-outputs",
                          "--version", "--help" })
        EXPECT_TRUE (help.contains (option)) << option;

    for (auto* status : { "0 an update completed", "1 the update failed", "3 no update ran", "4 another copy" })
        EXPECT_TRUE (help.replace ("\n", " ").contains (status)) << status;
}

TEST (CommandLineTool, JoinsArgumentsAsJuceDoes)
{
    const char* args[] = { "prog", "--file", "/tmp/My Pedal.syx", "\"quoted one\"", "x" };
    EXPECT_EQ (CommandLineTool::joinArguments (5, args), "--file \"/tmp/My Pedal.syx\" \"quoted one\" x");
    EXPECT_EQ (CommandLineTool::joinArguments (1, args), "");

    // An empty argument (a shell variable that is empty) stays visible.
    const char* empty[] = { "prog", "--no-window", "--output", "" };
    EXPECT_EQ (CommandLineTool::joinArguments (4, empty), "--no-window --output \"\"");
}

TEST (CommandLineOptions, QuitOnFailureOnlyInTheUnattendedMode)
{
    EXPECT_TRUE (CommandLineOptions::parse ("--autoupdate --quit-on-failure").quitOnFailure);
    EXPECT_TRUE (CommandLineOptions::parse ("--QUIT-ON-FAILURE --autoupdate --outputid 2").quitOnFailure);
    EXPECT_FALSE (CommandLineOptions::parse ("--quit-on-failure").quitOnFailure);
    EXPECT_FALSE (CommandLineOptions::parse ("--autoupdate --quit-on-failures").quitOnFailure);
}
