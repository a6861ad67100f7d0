#include "ui/CommandLineOptions.h"

#include <gtest/gtest.h>

namespace
{
    struct Case
    {
        const char* commandLine;
        bool fileNamed;
        const char* path;
        bool autoupdate;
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
        SCOPED_TRACE (c.commandLine);
        const auto o = CommandLineOptions::parse (c.commandLine);

        EXPECT_EQ (o.fileNamed, c.fileNamed);
        EXPECT_EQ (o.path, juce::String (c.path));
        EXPECT_EQ (o.autoupdate, c.autoupdate);
        EXPECT_EQ (o.outputNumber, c.output);
    }
}

TEST (CommandLine, NumbersFollowTheDecimalRule)
{
    const std::pair<const char*, int> table[] = {
        { "12", 12 }, { "  7 rest", 7 }, { "-3", -3 }, { "+5", 5 }, { "x1", 0 },
        { "", 0 }, { "-", 0 }, { "-99999999999", -2147483647 - 1 }, { "\t42", 42 },
    };

    for (auto [text, value] : table)
        EXPECT_EQ (CommandLineOptions::readNumber (text), value) << '"' << text << '"';
}
