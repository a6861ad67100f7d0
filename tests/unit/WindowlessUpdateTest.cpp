#include "app/WindowlessUpdate.h"

#include "support/FakeMidiDeviceLayer.h"
#include "support/MemoryImage.h"
#include "support/MessageLoop.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
    class WindowlessUpdateTest : public ::testing::Test
    {
    protected:
        WindowlessUpdateTest()
        {
            devices.setOutputs ({ "Midi Through Port-0", "Pedal A", "Pedal B" });
        }

        std::unique_ptr<WindowlessUpdate> makeUpdate (const juce::String& commandLine, bool onTerminal = false)
        {
            return std::make_unique<WindowlessUpdate> (CommandLineOptions::parse (commandLine),
                                                       [this] (const juce::String& text) { printed += text; },
                                                       onTerminal, &devices);
        }

        /** An image file of `count` messages of `length` bytes, sent at the normal pace. */
        juce::String writeImage (size_t count, size_t length)
        {
            messages.clear();
            std::vector<uint8_t> bytes;

            for (size_t i = 0; i < count; ++i)
            {
                messages.push_back (MemoryImage::makeMessage (length, (int) i));
                bytes.insert (bytes.end(), messages.back().begin(), messages.back().end());
            }

            return folder.write ("image.syx", bytes).getFullPathName();
        }

        FakeMidiDeviceLayer devices;    // outlives every update
        TempFolder folder { "windowless" };
        juce::String printed;
        std::vector<std::vector<uint8_t>> messages;
    };
}

// Every way the update refuses to begin: it has ended before anything opened,
// with its status and the reason, and nothing was sent.
TEST_F (WindowlessUpdateTest, ARefusalEndsItBeforeAnythingIsSent)
{
    devices.setOutputInUse ("Pedal B", true);
    const auto image = writeImage (3, 20);

    const struct { juce::String commandLine; int status; const char* says; } table[] = {
        { "--no-window --bogus",                              UnattendedPolicy::cannotStart, "unknown option --bogus" },
        { "--no-window --file " + folder.child ("none.syx").getFullPathName(),
                                                              UnattendedPolicy::noTransfer,  "not found" },
        { "--no-window --file " + folder.getFolder().getFullPathName(),
                                                              UnattendedPolicy::noTransfer,  "Nothing was sent." },
        { "--no-window --output synth",                       UnattendedPolicy::noTransfer,  "No MIDI output matches \"synth\"" },
        { "--no-window --output pedal",                       UnattendedPolicy::noTransfer,  "More than one MIDI output matches" },
        { "--no-window --outputid 4",                         UnattendedPolicy::noTransfer,  "There is no MIDI output number 4" },
        { "--no-window --output \"pedal b\" --file " + image, UnattendedPolicy::noTransfer,  "is in use by another program" },
    };

    for (auto& row : table)
    {
        SCOPED_TRACE (row.commandLine);
        printed.clear();
        auto update = makeUpdate (row.commandLine);
        update->start();

        EXPECT_TRUE (update->hasEnded());
        EXPECT_EQ (update->getExitStatus(), row.status);
        EXPECT_TRUE (printed.contains (row.says)) << printed;
        EXPECT_EQ (devices.getSentCount(), 0u);
    }

    // A list of the outputs comes with an output that cannot be found.
    printed.clear();
    auto update = makeUpdate ("--no-window --output synth");
    update->start();
    EXPECT_TRUE (printed.contains ("2\tPedal A\t")) << printed;
}

// On a terminal and in a log alike: the full bar, then the outcome once, on a
// line of its own.
TEST_F (WindowlessUpdateTest, AnImageReachesTheNamedOutputWholeAndTheRunEndsWithZero)
{
    for (const bool onTerminal : { false, true })
    {
        SCOPED_TRACE (onTerminal ? "terminal" : "log");
        printed.clear();
        devices.clearSent();
        auto update = makeUpdate ("--no-window --output \"PEDAL b\" --file " + writeImage (12, 30), onTerminal);
        update->start();

        ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;
        EXPECT_EQ (update->getExitStatus(), UnattendedPolicy::completedOrInteractive);
        EXPECT_EQ (devices.getSent ("Pedal B"), messages);
        EXPECT_TRUE (printed.contains ("Updating the pedal on the MIDI output \"Pedal B\"")) << printed;
        EXPECT_TRUE (printed.contains (onTerminal ? "100 %  12/12 messages\x1b[K\nUpdate completed\n"
                                                  : "100 %  12/12 messages\nUpdate completed\n")) << printed;
        EXPECT_TRUE (printed.endsWith ("\nUpdate completed\n")) << printed;
        EXPECT_EQ (printed.indexOf ("Update completed"), printed.lastIndexOf ("Update completed")) << printed;
    }
}

// --wait: a pedal plugged in after the start is updated; one that never comes
// ends the run with 3 once the wait is over, and so at once do several
// outputs that the text names, which no wait makes one.
TEST_F (WindowlessUpdateTest, WithWaitThePedalMayComeAfterTheStart)
{
    auto update = makeUpdate ("--no-window --wait 60 --output \"pedal c\" --file " + writeImage (5, 30));
    update->start();
    ASSERT_TRUE (MessageLoop::flush());
    EXPECT_FALSE (update->hasEnded());
    EXPECT_TRUE (printed.contains ("Waiting up to 60 s for the MIDI output to appear.")) << printed;

    devices.addOutput ("Pedal C");
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;
    EXPECT_EQ (update->getExitStatus(), UnattendedPolicy::completedOrInteractive) << printed;
    EXPECT_EQ (devices.getSent ("Pedal C"), messages);

    printed.clear();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    update = makeUpdate ("--no-window --wait 1 --output \"pedal d\"");
    update->start();
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 1000.0) << "it waited its second";
    EXPECT_EQ (update->getExitStatus(), UnattendedPolicy::noTransfer);
    EXPECT_TRUE (printed.contains ("No MIDI output matches \"pedal d\"")) << printed;

    printed.clear();
    update = makeUpdate ("--no-window --wait 60 --output pedal");
    update->start();
    EXPECT_TRUE (update->hasEnded());
    EXPECT_EQ (update->getExitStatus(), UnattendedPolicy::noTransfer);
    EXPECT_TRUE (printed.contains ("More than one MIDI output matches")) << printed;
}

// As Ctrl-C asks: the transfer ends after the message being written, whole,
// and the run ends with 2, saying that the pedal did not get it all.
TEST_F (WindowlessUpdateTest, AStopEndsItAfterAWholeMessageWithTwo)
{
    // 40 messages with a 210 ms pause each: the stop comes long before the end.
    auto update = makeUpdate ("--no-window --outputid 2 --file " + writeImage (40, 600));
    update->start();

    ASSERT_TRUE (devices.waitForSent ("Pedal A", 2, 10000));
    update->requestStop();
    update->requestStop();      // a second Ctrl-C changes nothing

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;
    EXPECT_EQ (update->getExitStatus(), UnattendedPolicy::transferInterrupted);
    EXPECT_TRUE (printed.endsWith (juce::String (WindowlessUpdate::stoppedText) + "\n")) << printed;

    const auto sent = devices.getSent ("Pedal A");
    ASSERT_GE (sent.size(), 2u);
    ASSERT_LT (sent.size(), messages.size());

    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ (sent[i], messages[i]) << "message " << i << " went whole, in order";

    EXPECT_EQ (devices.getCutSends(), 0);
}

#if ! JUCE_WINDOWS
 #include "app/StopRequests.h"
 #include <csignal>

// Ctrl-C as the terminal sends it: a signal to the process, which only counts
// it; the update sees the count and stops after a whole message.
TEST_F (WindowlessUpdateTest, AnInterruptSignalStopsItAfterAWholeMessage)
{
    StopRequests::install();
    auto update = makeUpdate ("--no-window --outputid 2 --file " + writeImage (40, 600));
    update->start();

    ASSERT_TRUE (devices.waitForSent ("Pedal A", 2, 10000));
    std::raise (SIGINT);
    std::raise (SIGINT);

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;
    EXPECT_EQ (update->getExitStatus(), UnattendedPolicy::transferInterrupted) << printed;
    EXPECT_LT (devices.getSent ("Pedal A").size(), messages.size());
}
#endif
