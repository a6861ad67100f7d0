#include "support/FakeMidiDeviceLayer.h"
#include "support/MemoryImage.h"
#include "support/TempFolder.h"
#include "ui/CommandLineOptions.h"
#include "ui/CommandLineTool.h"
#include "ui/ExitStatus.h"
#include "ui/JsonLines.h"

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
        { "-h",                                "Usage: " },
        { "--HELP --version",                  "Usage: " },
        { "-V",                                "Veltrava firmware updater 1.0;" },
        { "-v",                                nullptr },
        { "-H",                                nullptr },
        { "--list-outputs --json",             "{\"format\": \"veltrava-updater\", \"format_version\": 1, \"updater_version\": \"1.0\", \"outputs\": [{\"number\": 1, \"name\": \"Midi Through Port-0\", \"identifier\": \"out-1\", "
                                               "\"hardware\": false}, {\"number\": 2, \"name\": \"Pedal MIDI 1\"" },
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
        juce::String output, errors;
        const auto options = CommandLineOptions::parse (c.commandLine);
        const auto status = CommandLineTool::run (options, output, errors, &devices);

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
        EXPECT_TRUE (errors.isEmpty()) << errors;
    }

    juce::String help, none;
    CommandLineTool::run (CommandLineOptions::parse ("--help"), help, none, &devices);

    for (auto* status : { "0 an update completed", "1 the update failed", "3 no update ran", "4 another copy" })
        EXPECT_TRUE (help.replace ("\n", " ").contains (status)) << status;
}

// The help's list is the table's: each option it shows, with its value's word,
// at the start of a line, and no option in the help (the ways to run it and
// the prose included) that the table does not show.
TEST (CommandLineTool, HelpListsTheOptionsOfTheTable)
{
    const auto help = CommandLineTool::usage ("veltrava-updater");
    const auto lines = juce::StringArray::fromLines (help);
    juce::StringArray shown;

    for (const auto& option : CommandLineOptions::options())
    {
        SCOPED_TRACE (option.name);
        const auto label = (option.shortName != nullptr ? juce::String (option.shortName) + ", " : juce::String())
                           + option.name + (option.valueName != nullptr ? juce::String (" ") + option.valueName : "");
        bool listed = false;

        for (const auto& line : lines)
            listed = listed || line.startsWith ("  " + label + "  ");

        EXPECT_EQ (listed, option.help != nullptr) << help;

        if (option.help != nullptr)
        {
            shown.add (option.name);

            if (option.shortName != nullptr)
                shown.add (option.shortName);
        }
    }

    for (const auto& word : juce::StringArray::fromTokens (help, " \n[]|(),;:.'\"", {}))
    {
        const auto looksLikeOption = word.startsWithChar ('-') && word.length() > 1
                                     && juce::CharacterFunctions::isLetter (word[word[1] == '-' ? 2 : 1]);

        EXPECT_TRUE (! looksLikeOption || shown.contains (word)) << word;
    }
}

// Every line of the help fits an 80-column terminal, as the program is
// installed (and as it is built), its option texts wrapped at spaces only.
TEST (CommandLineTool, HelpFitsEightyColumns)
{
    for (auto* program : { "veltrava-updater", "Veltrava.exe", "Veltrava" })
    {
        SCOPED_TRACE (program);
        const auto help = CommandLineTool::usage (program);

        EXPECT_TRUE (help.startsWith (juce::String ("Usage: ") + program + " [--autoupdate")) << help;
        EXPECT_TRUE (help.endsWith (".\n"));

        for (const auto& line : juce::StringArray::fromLines (help))
        {
            EXPECT_LT (line.length(), 80) << line;
            EXPECT_FALSE (line.endsWithChar (' ')) << line;
        }
    }

    // Each option's text, read back across its lines, is the table's whole.
    const auto help = CommandLineTool::usage ("veltrava-updater");
    auto joined = help.replace ("\n", " ");

    while (joined.contains ("  "))
        joined = joined.replace ("  ", " ");

    for (const auto& option : CommandLineOptions::options())
        EXPECT_TRUE (option.help == nullptr || joined.contains (option.help)) << option.name;
}

// The window heeds none of --json, --log and --repeat: a run that would show
// it with them is refused, naming them, rather than leaving a bench with no
// record.
TEST (CommandLineTool, TheWindowRefusesTheOptionsOfARunWithoutOne)
{
    const struct { const char* commandLine; const char* says; } rows[] = {
        { "",                                              "" },
        { "--autoupdate --outputid 2 --quit-on-failure",   "" },
        { "--autoupdate --json",                           "--json is only for an update without a window (--no-window), "
                                                           "and the window would not heed it" },
        { "--autoupdate --log bench.log --output pedal",   "--log is only for" },
        { "--repeat 2 --output pedal",                     "--repeat is only for" },
        { "--json --log x --repeat 0",                     "--json and --log and --repeat are only for an update without a "
                                                           "window (--no-window), and the window would not heed them" },
        { "--file fw.syx --json",                          "" },   // (the path's)
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.commandLine);
        const auto problem = CommandLineTool::windowProblemOf (CommandLineOptions::parse (row.commandLine));
        EXPECT_EQ (problem.isEmpty(), juce::String (row.says).isEmpty()) << problem;
        EXPECT_TRUE (problem.startsWith (row.says)) << problem;
    }
}

TEST (CommandLineTool, JoinsArgumentsAsJuceDoes)
{
    const char* args[] = { "prog", "--file", "/tmp/My Pedal.syx", "\"quoted one\"", "x" };
    EXPECT_EQ (CommandLineTool::joinArguments (5, args), "--file \"/tmp/My Pedal.syx\" \"quoted one\" x");
    EXPECT_EQ (CommandLineTool::joinArguments (1, args), "");

    // An empty argument (a shell variable that is empty) stays visible.
    const char* empty[] = { "prog", "--no-window", "--output", "" };
    EXPECT_EQ (CommandLineTool::joinArguments (4, empty), "--no-window --output \"\"");

    // Bytes that are not UTF-8 are U+FFFD from the start: JUCE's String calls
    // would write past their buffers on them.
    const char* bytes[] = { "prog", "--check", "--json", "--file", "/tmp/\x80\a" "abcdefghijklmnopqrstuvwxyz\xe9.syx" };
    const auto options = CommandLineOptions::parse (CommandLineTool::joinArguments (5, bytes));
    EXPECT_EQ (options.path, juce::String (juce::CharPointer_UTF8 ("/tmp/\xef\xbf\xbd\a" "abcdefghijklmnopqrstuvwxyz\xef\xbf\xbd.syx")));
    juce::String output, errors;
    EXPECT_EQ (CommandLineTool::run (options, output, errors), 3);
    EXPECT_TRUE (output.contains ("\"source\": \"/tmp/\\ufffd\\u0007abcdefghijklmnopqrstuvwxyz\\ufffd.syx\"")) << output;
}

TEST (CommandLineOptions, QuitOnFailureOnlyInTheUnattendedMode)
{
    // Both options must be present, in either order and in any case. The last line shows the
    // whole-word rule again: one extra letter and the option is not recognised.
    EXPECT_TRUE (CommandLineOptions::parse ("--autoupdate --quit-on-failure").quitOnFailure);
    EXPECT_TRUE (CommandLineOptions::parse ("--QUIT-ON-FAILURE --autoupdate --outputid 2").quitOnFailure);
    EXPECT_FALSE (CommandLineOptions::parse ("--quit-on-failure").quitOnFailure);
    EXPECT_FALSE (CommandLineOptions::parse ("--autoupdate --quit-on-failures").quitOnFailure);
}

// With no output, the list says so on standard error, and why where the system
// tells: then it ends with 1, so that a script can tell "none" from "cannot look".
TEST (CommandLineTool, AnEmptyListSaysSoAndWhyOnStandardError)
{
    struct Case { const char* commandLine; const char* whyNoMidi; const char* output; const char* errors; int status; };

    const auto* emptyList = "{\"format\": \"veltrava-updater\", \"format_version\": 1, \"updater_version\": \"1.0\", \"outputs\": []}\n";
    const Case cases[] = {
        { "--list-outputs",        "",              "",     "There is no MIDI output.\n", 0 },
        { "--list-outputs --json", "",              emptyList, "There is no MIDI output.\n", 0 },
        { "--list-outputs",        "it is missing", "",     "There is no MIDI output: it is missing.\n", ExitStatus::noMidiSystem },
        { "--list-outputs --json", "it is missing", emptyList, "There is no MIDI output: it is missing.\n", ExitStatus::noMidiSystem },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.commandLine) + " / " + c.whyNoMidi);
        FakeMidiDeviceLayer devices;
        devices.setWhyNoMidi (c.whyNoMidi);
        juce::String output, errors;

        EXPECT_EQ (CommandLineTool::run (CommandLineOptions::parse (c.commandLine), output, errors, &devices), c.status);
        EXPECT_EQ (output, c.output);
        EXPECT_EQ (errors, c.errors);
    }
}

// --check reads the image through an update's checks, opens nothing, and
// prints what the image is; a file that would not be sent ends it with 3 and
// the reason the window's box gives.
TEST (CommandLineTool, CheckReportsTheImageOrWhyItWouldNotBeSent)
{
    TempFolder folder ("check");
    const auto good = folder.write ("good.syx", MemoryImage::makeMessages ({ 3, 300, 30 }));
    const auto damaged = folder.write ("damaged.syx", { 0xF0, 0x01, 0x02 });

    FakeMidiDeviceLayer devices;
    devices.setOutputs ({ "Pedal MIDI 1" });
    devices.setHardware ("Pedal MIDI 1", true);

    struct Case { juce::String commandLine; int status; juce::StringArray outputHas; juce::String errorsHas; };

    const Case cases[] = {
        { "--check", 0, { "Image: built-in, Veltrava firmware 1.0.01 - R473\n", "Messages: 495\n",
                          "Pace of an update without a window: fast\n" }, {} },
        { "--check --file " + good.getFullPathName(), 0,
          { "Image: " + good.getFullPathName() + "\n", "Messages: 3\n", "Bytes: 333\n", "Largest message: 300 bytes\n",
            // 3 / 3 + 10, 300 / 3 + 10 and 30 / 3 + 10 ms at the normal pace; 3 x 15 ms at the fast one.
            "Time at the normal pace: 0:01 ", "Time at the fast pace: 0:01 ", "Pace of an update without a window: normal\n" },
          {} },
        { "--check --json --file " + good.getFullPathName(), 0,
          { "{\"format\": \"veltrava-updater\", \"format_version\": 1, \"updater_version\": \"1.0\", \"valid\": true, \"image\": {\"source\": " + JsonLines::line (good.getFullPathName())
              + ", \"messages\": 3, \"bytes\": 333, \"largest_message\": 300, ",
            "\"normal_pace_ms\": 141, \"fast_pace_ms\": 45, \"pace\": \"normal\"}}\n" }, {} },
        { "--check --file " + damaged.getFullPathName(), 3, {}, "damaged.syx" },
        { "--check --json --file " + damaged.getFullPathName(), 3, { "{\"format\": \"veltrava-updater\", \"format_version\": 1, \"updater_version\": \"1.0\", \"valid\": false, \"image\": {\"source\": ", "\"sha256\": null, ", "}, \"message\": \"" },
          "damaged.syx" },
        { "--check --file /no/such/file.syx", 3, {}, "/no/such/file.syx not found" },
        // --file takes the rest of the line: options after it are part of the path, and said to be.
        { "--check --file /no/such/file.syx --json", 3, {},
          "could not be found.\n--file takes the rest of the command line as its path, so it must come last: \"--json\" was read as part of the path." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.commandLine);
        juce::String output, errors;

        EXPECT_EQ (CommandLineTool::run (CommandLineOptions::parse (c.commandLine), output, errors, &devices), c.status);

        for (const auto& part : c.outputHas)
            EXPECT_TRUE (output.contains (part)) << output;

        if (c.outputHas.isEmpty())
        {
            EXPECT_TRUE (output.isEmpty()) << output;
        }

        if (c.errorsHas.isEmpty())
        {
            EXPECT_TRUE (errors.isEmpty()) << errors;
        }
        else
        {
            EXPECT_TRUE (errors.contains (c.errorsHas)) << errors;
        }
    }

    // Nothing was opened to check.
    EXPECT_TRUE (devices.getLog().isEmpty()) << devices.getLog().joinIntoString (", ");
}
