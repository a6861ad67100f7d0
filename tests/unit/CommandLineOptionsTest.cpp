/*
 * Checks how one command-line string is turned into option fields. Three of the tests are tables
 * whose rows go through CommandLineOptions::parse, with the resulting fields compared to the row's
 * expectations; another feeds readNumber alone, and the last walks CommandLineOptions::options()
 * to check the option table itself. The tests share no changing state, so they can run in any
 * order. A new option or parsing rule is covered mostly by adding rows, but the rows rely on each
 * other for contrast: many differ by one word or one character from a neighbour.
 */
#include "ui/CommandLineOptions.h"

#include <gtest/gtest.h>

namespace
{
    struct Case
    {
        const char* commandLine;
        // Kept apart from the path because --file with nothing behind it still counts as naming a
        // file: that row expects true with an empty path.
        bool fileNamed;
        // All the text behind --file, with the spaces around it trimmed, so a path with spaces
        // needs no quotes. One enclosing pair of quotes is removed, while quotes inside the path
        // stay; a lone quote is no pair and is kept as it is.
        const char* path;
        // Matched as a whole word in any case, so --autoupdates and x--autoupdate do not count. It
        // is also seen behind --file, where the same word stays part of the path as well.
        bool autoupdate;
        // Counts from 1, which is also the fallback for a missing, zero, negative or non-numeric
        // value. Leading digits are enough (+4x gives 4) and a number too large stops at the
        // highest int. In this table --outputid without --autoupdate is ignored and leaves 1.
        int output;
    };

    // Command lines as JUCE builds them: arguments each followed by a space,
    // trimmed, an argument holding a space enclosed in double quotes.
    const Case cases[] = {
        { "",                                        false, "",                        false, 1 },
        { "--autoupdate",                            false, "",                        true,  1 },
        { "--AutoUpdate",                            false, "",                        true,  1 },
        { "--autoupdates",                           false, "",                        false, 1 },
        { "x--autoupdate",                           false, "",                        false, 1 },
        { "--autoupdate --outputid 3",               false, "",                        true,  3 },
        { "--outputid 3 --autoupdate",               false, "",                        true,  3 },
        { "--autoupdate --OUTPUTID 2",               false, "",                        true,  2 },
        { "--autoupdate --outputid 0",               false, "",                        true,  1 },
        { "--autoupdate --outputid -2",              false, "",                        true,  1 },
        { "--autoupdate --outputid abc",             false, "",                        true,  1 },
        { "--autoupdate --outputid=3",               false, "",                        true,  1 },
        { "--autoupdate --outputid +4x",             false, "",                        true,  4 },
        { "--autoupdate --outputid 99999999999",     false, "",                        true,  2147483647 },
        { "--autoupdate --outputid",                 false, "",                        true,  1 },
        { "--outputid 3",                            false, "",                        false, 1 },
        { "--autoupdate --inputid 5",                false, "",                        true,  1 },
        { "--autoupdate --inputid 5 --outputid 2",   false, "",                        true,  2 },
        { "--file /tmp/a.syx",                       true,  "/tmp/a.syx",              false, 1 },
        { "--FILE   rel/a.syx  ",                    true,  "rel/a.syx",               false, 1 },
        { "--autoupdate --file /tmp/a.syx",          true,  "/tmp/a.syx",              true,  1 },
        { "--file /tmp/a.syx --autoupdate",          true,  "/tmp/a.syx --autoupdate", true,  1 },
        { "--file",                                  true,  "",                        false, 1 },
        { "--files /tmp/a.syx",                      false, "",                        false, 1 },
        { "--file \"/home/me/my firmware.syx\"",     true,  "/home/me/my firmware.syx", false, 1 },
        { "--file \"/home/me/my \"odd\" file.syx\"", true,  "/home/me/my \"odd\" file.syx", false, 1 },
        { "--file /home/me/\"quoted\".syx",          true,  "/home/me/\"quoted\".syx", false, 1 },
        { "--file \"",                               true,  "\"",                      false, 1 },
    };
}

TEST (CommandLine, TableOfCommandLines)
{
    for (auto& c : cases)
    {
        // The EXPECT checks let the loop go on after a failure, so the trace is what tells which
        // row a message belongs to.
        SCOPED_TRACE (c.commandLine);
        const auto o = CommandLineOptions::parse (c.commandLine);

        EXPECT_EQ (o.fileNamed, c.fileNamed);
        EXPECT_EQ (o.path, juce::String (c.path));
        EXPECT_EQ (o.autoupdate, c.autoupdate);
        EXPECT_EQ (o.outputNumber, c.output);
    }
}

// The rule: skip leading spaces or tabs, take an optional sign, then digits up to the first other
// character, and clamp to the range of int. "  7 rest" gives 7. Text without digits gives 0, so a
// caller cannot tell it from a written zero by the result alone.
TEST (CommandLine, NumbersFollowTheDecimalRule)
{
    // The lowest int is spelled as a subtraction because 2147483648 does not fit a 32-bit int, so
    // its negation would have a wider type.
    const std::pair<const char*, int> table[] = {
        { "12", 12 }, { "  7 rest", 7 }, { "-3", -3 }, { "+5", 5 }, { "x1", 0 },
        { "", 0 }, { "-", 0 }, { "-99999999999", -2147483647 - 1 }, { "\t42", 42 },
    };

    // The quotes around the text keep an empty string or leading blanks visible in a failure
    // message.
    for (auto [text, value] : table)
        EXPECT_EQ (CommandLineOptions::readNumber (text), value) << '"' << text << '"';
}

// The update without a window: --no-window, --output's text, and the options
// the program does not know, which such an update refuses.
TEST (CommandLine, TheWindowlessOptionsAndTheUnknownOnes)
{
    const struct
    {
        const char* commandLine;
        // Unlike --autoupdate, this is not seen behind --file: "--file a.syx --no-window" expects
        // false.
        bool noWindow;
        // Another option is not swallowed as the value: "--output --no-window" leaves this empty
        // and still sets noWindow.
        const char* outputText;
        // Here --outputid counts without --autoupdate, because --no-window is given: "--NO-WINDOW
        // --outputid 2" gives 2.
        int output;
        // The words as typed, in their order. Only words with a leading dash qualify, so pedal.syx
        // is not listed, nor is the -2 that serves as a value of --outputid, nor anything behind
        // --file.
        juce::StringArray unknown;
    } table[] = {
        { "--no-window",                                   true,  "",            1, {} },
        { "--NO-WINDOW --outputid 2",                      true,  "",            2, {} },
        { "--no-windows",                                  false, "",            1, { "--no-windows" } },
        { "--no-window --output Veltrava",                 true,  "Veltrava",    1, {} },
        { "--output \"Veltrava MIDI 1\" --no-window",      true,  "Veltrava MIDI 1", 1, {} },
        { "--output --no-window",                          true,  "",            1, {} },
        { "--output",                                      false, "",            1, {} },
        { "--no-window --outputid -2 --inputid -1",        true,  "",            1, {} },
        { "--no-window --outptu pedal -x",                 true,  "",            1, { "--outptu", "-x" } },
        { "--autoupdate --quit-on-failure --bogus=1",      false, "",            1, { "--bogus=1" } },
        { "--help --version --list-outputs",               false, "",            1, {} },
        { "--no-window --file /tmp/--odd -x.syx",          true,  "",            1, {} },
        { "--file a.syx --no-window",                      false, "",            1, {} },
        { "pedal.syx",                                     false, "",            1, {} },
    };

    for (auto& row : table)
    {
        SCOPED_TRACE (row.commandLine);
        const auto o = CommandLineOptions::parse (row.commandLine);

        EXPECT_EQ (o.noWindow, row.noWindow);
        EXPECT_EQ (o.outputText, juce::String (row.outputText));
        EXPECT_EQ (o.outputNumber, row.output);
        EXPECT_EQ (o.unknownOptions, row.unknown);
    }

}

// An option's value that is missing, empty, another option or not of its
// kind: one problem, which names the option and says why (an update without a
// window refuses to start on it); the value that does is read.
TEST (CommandLine, AValueThatIsMissingOrWrongIsOneProblemNamingItsOption)
{
    const struct
    {
        const char* commandLine;
        // Only the beginning of the message, so a row can stop before wording it does not care
        // about.
        const char* problem;        // empty: none
        const char* outputText;
        // Stays 0 when the value is refused. Since "--wait 0" is valid and gives 0 too, only the
        // problem text tells the two apart.
        int waitSeconds;
        // True as soon as --outputid is written, even when its value is missing or refused, as
        // with "--outputid two".
        bool numberGiven;
    } table[] = {
        { "--no-window --wait 5",                     "",                                         "",      5,  false },
        { "--no-window --WAIT 30 --output pedal",     "",                                         "pedal", 30, false },
        { "--no-window --wait 0",                     "",                                         "",      0,  false },
        { "--no-window --outputid 2",                 "",                                         "",      0,  true },
        { "--no-window",                              "",                                         "",      0,  false },
        { "--no-window --wait -3",                    "--wait needs a whole number of seconds, and \"-3\"", "", 0, false },
        { "--no-window --wait x",                     "--wait needs a whole number of seconds",   "",      0,  false },
        { "--no-window --wait 5s",                    "--wait needs a whole number of seconds",   "",      0,  false },
        { "--no-window --wait",                       "--wait needs a value, and none follows it", "",     0,  false },
        { "--no-window --wait --output pedal",        "--wait needs a value, but --output follows it", "pedal", 0, false },
        { "--no-window --output pedal --repeat 5s",   "--repeat needs a whole number of pedals (0: until Ctrl-C), and \"5s\" is not one", "pedal", 0, false },
        { "--no-window --output",                     "--output needs a value, and none follows it", "",   0,  false },
        { "--no-window --output \"\"",                "--output's value is empty",                "",      0,  false },
        { "--no-window --output \"\" --wait 5",       "--output's value is empty",                "",      5,  false },
        { "--no-window --output --wait 5",            "--output needs a value, but --wait follows it", "", 5,  false },
        { "--no-window --outputid",                   "--outputid needs a value, and none follows it", "", 0,  true },
        { "--no-window --outputid 0",                 "--outputid needs an output's number",      "",      0,  true },
        { "--no-window --outputid -2",                "--outputid needs an output's number",      "",      0,  true },
        { "--no-window --outputid two",               "--outputid needs an output's number",      "",      0,  true },
        { "--no-window --outputid --output pedal",    "--outputid needs a value, but --output follows it", "pedal", 0, true },
        { "--no-window --inputid --output pedal",     "",                                         "pedal", 0,  false },
        { "--no-window --file --wait",                "",                                         "",      0,  false },
    };

    for (auto& row : table)
    {
        SCOPED_TRACE (row.commandLine);
        const auto o = CommandLineOptions::parse (row.commandLine);

        // An empty expectation needs its own branch: any string starts with the empty one, so
        // startsWith would let an unexpected problem pass.
        if (juce::String (row.problem).isEmpty())
            EXPECT_TRUE (o.valueProblem.isEmpty()) << o.valueProblem;
        else
            EXPECT_TRUE (o.valueProblem.startsWith (row.problem)) << o.valueProblem;

        EXPECT_EQ (o.outputText, juce::String (row.outputText));
        EXPECT_EQ (o.waitSeconds, row.waitSeconds);
        EXPECT_EQ (o.outputNumberGiven, row.numberGiven);
        // A refused value must not be reported a second time as an unknown option, which the dash
        // in "--wait -3" could otherwise cause.
        EXPECT_TRUE (o.unknownOptions.isEmpty()) << o.unknownOptions.joinIntoString (" ");
        // A bad value must not undo the --no-window that each row begins with.
        EXPECT_TRUE (o.noWindow);
    }
}

// Each row of the one table is whole: a name that no other row has (in any
// case: the long ones are matched so), what it does, and a value's word in
// the help just where a value follows; a value that can be refused says what
// it must be.
TEST (CommandLine, EachOptionOfTheTableIsWholeAndHasANameOfItsOwn)
{
    // Collects long and short names together, so a clash between any two rows shows up.
    juce::StringArray names;

    for (const auto& option : CommandLineOptions::options())
    {
        SCOPED_TRACE (option.name);
        const auto takesValue = option.value != CommandLineOptions::Value::none;
        // Compared for equality further down, so it binds both ways: these two kinds must have a
        // text for what they want, and the other kinds must have none.
        const auto refusable = option.value == CommandLineOptions::Value::whole
                            || option.value == CommandLineOptions::Value::outputNumber;

        EXPECT_TRUE (juce::String (option.name).startsWith ("--"));
        EXPECT_EQ (juce::String (option.name), juce::String (option.name).toLowerCase());
        // The flag makes the search ignore case. It has to come before the add, or the row would
        // find its own name.
        EXPECT_FALSE (names.contains (option.name, true));
        names.add (option.name);

        if (option.shortName != nullptr)
        {
            // Case counts for short names, so -v and -V would be two different ones.
            EXPECT_FALSE (names.contains (option.shortName));
            names.add (option.shortName);
        }

        EXPECT_NE (option.read, nullptr);
        // Fails both for a value without a word in the help and for a word where no value is
        // taken.
        EXPECT_EQ (option.valueName != nullptr, takesValue);
        EXPECT_EQ (option.wanted != nullptr, refusable);
    }
}
