#include "app/WindowlessUpdate.h"
#include "devices/Utf8Text.h"
#include "devices/VisibleText.h"
#include "support/FakeMidiDeviceLayer.h"
#include "support/MemoryImage.h"
#include "support/MessageLoop.h"
#include "support/TempFolder.h"
#include "ui/CommandLineOptions.h"
#include "ui/CommandLineTool.h"
#include "ui/OutputChoice.h"

#include <gtest/gtest.h>

namespace
{
    juce::String utf8 (const char* text)  { return juce::String (juce::CharPointer_UTF8 (text)); }

    /** The control characters in text other than line feeds (and tabs where
        allowed: the list's columns), each as its number. */
    juce::String controlsIn (const juce::String& text, bool tabsAllowed)
    {
        juce::String found;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (VisibleText::isControl (c) && c != '\n' && ! (tabsAllowed && c == '\t'))
                found << juce::String::toHexString ((int) c) << ' ';
        }

        return found;
    }

    /** Names as a device or a program may give them, in the bytes the system
        hands over, and as the terminal is to show them. */
    const struct { const char* bytes; const char* shown; } names[] = {
        { "Pedal\x1b[2J\x1b[H",             "Pedal\\x1b[2J\\x1b[H" },                  // clears the screen
        { "\x1b]0;owned\x07Pedal",          "\\x1b]0;owned\\x07Pedal" },               // sets the window's title
        { "Other\rPedal",                   "Other\\x0dPedal" },                       // writes over its line
        { "Pedal\x1b[8m",                   "Pedal\\x1b[8m" },                         // hides what follows
        { "Pedal\xc2\x9b" "2K\xc2\x9d",     "Pedal\\x9b" "2K\\x9d" },                  // C1: CSI, OSC
        { "P\xe9" "dal\xff\x1b[1A\x80",     "P\xef\xbf\xbd" "dal\xef\xbf\xbd\\x1b[1A\xef\xbf\xbd" },   // not UTF-8
        { "Tab\tNew\nLine\x7f\x01",         "Tab\\x09New\\x0aLine\\x7f\\x01" },
    };

    class NamesOnTheTerminal : public ::testing::Test
    {
    protected:
        /** The outputs: a through port, and the named pedal as the device
            layer gives its name (Utf8Text's rule). */
        juce::String plug (const char* bytes)
        {
            const auto name = Utf8Text::fromBytes (bytes);
            devices.setOutputs ({ "Midi Through Port-0", name });
            devices.setHardware (name, true);
            return name;
        }

        int runUpdate (const juce::String& commandLine)
        {
            printed.clear();
            devices.clearSent();
            WindowlessUpdate update (CommandLineOptions::parse (commandLine + " --file " + image),
                                     [this] (const juce::String& text) { printed += text; }, false, &devices);
            update.start();
            EXPECT_TRUE (MessageLoop::runUntil ([&] { return update.hasEnded(); }, 30000)) << printed;
            return update.getExitStatus();
        }

        FakeMidiDeviceLayer devices;
        TempFolder folder { "names" };
        const juce::String image = folder.write ("image.syx", MemoryImage::makeMessage (20, 0)).getFullPathName();
        juce::String printed;
    };
}

// The list, the run's first line and the refusals, as the terminal receives
// them: each name's characters, and no control character but the line feeds
// (and the list's tabs between its columns).
TEST_F (NamesOnTheTerminal, ANameReachesTheTerminalAsCharactersOnly)
{
    for (auto& row : names)
    {
        const auto shown = utf8 (row.shown);
        SCOPED_TRACE (shown);
        const auto name = plug (row.bytes);

        const auto listed = "\n2\t" + shown + "\t" + devices.getOutputs()[1].identifier + "\thardware\n";
        juce::String output, errors;
        EXPECT_EQ (CommandLineTool::run (CommandLineOptions::parse ("--list-outputs"), output, errors, &devices), 0);
        EXPECT_EQ (output, "1\tMidi Through Port-0\t" + devices.getOutputs()[0].identifier + "\tsoftware" + listed);
        EXPECT_EQ (controlsIn (output, true), "");

        // The one hardware output, updated.
        EXPECT_EQ (runUpdate ("--no-window"), ExitStatus::completedOrInteractive) << printed;
        EXPECT_TRUE (printed.startsWith ("Updating the pedal on the MIDI output \"" + shown + "\"")) << printed;
        EXPECT_EQ (controlsIn (printed, false), "") << printed;
        EXPECT_EQ (devices.getSentCount(), 1u);

        // Refused: held by another program.
        devices.setOutputInUse (name, true);
        EXPECT_EQ (runUpdate ("--no-window"), ExitStatus::noTransfer) << printed;
        EXPECT_TRUE (printed.startsWith ("The MIDI output \"" + shown + "\" is in use")) << printed;
        EXPECT_EQ (controlsIn (printed, false), "") << printed;

        // Refused: --output names nothing listed (a text pasted with the
        // name's control characters in it); the list follows.
        EXPECT_EQ (runUpdate ("--no-window --output \"" + name + "x\""), ExitStatus::noTransfer) << printed;
        EXPECT_TRUE (printed.startsWith ("No MIDI output matches \"" + shown + "x\".")) << printed;
        EXPECT_TRUE (printed.contains (listed)) << printed;
        EXPECT_EQ (controlsIn (printed, true), "") << printed;
        EXPECT_EQ (devices.getSentCount(), 0u);
    }
}

// --output takes a name as the list printed it, or as it is: either names the
// one output, in any case; a part of either does too.
TEST_F (NamesOnTheTerminal, OutputMatchesANameAsListedOrAsItIs)
{
    for (auto& row : names)
    {
        const auto shown = utf8 (row.shown);
        SCOPED_TRACE (shown);
        const auto name = plug (row.bytes);
        const auto outputs = OutputChoice::readOutputs (devices);

        for (auto& text : { shown, shown.toUpperCase(), name, shown.substring (3) })
            EXPECT_EQ (OutputChoice::matching (outputs, text), juce::Array<int> { 2 }) << text;
    }

    // The whole run, on the name as listed.
    plug (names[0].bytes);
    EXPECT_EQ (runUpdate ("--no-window --output \"" + utf8 (names[0].shown) + "\""), ExitStatus::completedOrInteractive)
        << printed;
    EXPECT_EQ (devices.getSentCount(), 1u);
}
