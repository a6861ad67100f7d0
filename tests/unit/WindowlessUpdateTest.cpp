#include "app/WindowlessUpdate.h"

#include "support/FakeMidiDeviceLayer.h"
#include "transfer/BasicSysexProtocolClass.h"
#include "support/MemoryImage.h"
#include "support/MessageLoop.h"
#include "support/TempFolder.h"
#include "app/StopRequests.h"

#include "ui/JsonLines.h"
#include "devices/Utf8Text.h"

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
        { "--no-window --bogus",                              ExitStatus::cannotStart, "unknown option --bogus" },
        { "--no-window --file " + folder.child ("none.syx").getFullPathName(),
                                                              ExitStatus::noTransfer,  "not found" },
        { "--no-window --file " + folder.getFolder().getFullPathName(),
                                                              ExitStatus::noTransfer,  "Nothing was sent." },
        { "--no-window --output synth",                       ExitStatus::noTransfer,  "No MIDI output matches \"synth\"" },
        { "--no-window --output pedal",                       ExitStatus::noTransfer,  "More than one MIDI output matches" },
        { "--no-window --outputid 4",                         ExitStatus::noTransfer,  "There is no MIDI output number 4" },
        { "--no-window --output \"pedal b\" --file " + image, ExitStatus::noTransfer,  "is in use by another program" },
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

// What a script or a bench may type, the pedal being "Pedal A" where it is a
// device's own port: the output that gets the image, or the status and the
// reason, with nothing sent. Nothing is ever guessed: no output named is the
// one hardware output, and an option's value that is missing or wrong stops
// the run before anything opens.
TEST_F (WindowlessUpdateTest, TheOutputIsNamedOrTheOneHardwarePortNeverAGuess)
{
    const auto image = writeImage (3, 20);
    const struct
    {
        juce::String commandLine;
        bool pedalIsHardware;
        int status;
        const char* output;     // the output that got the image whole; none when empty
        const char* says;
    } table[] = {
        { "--no-window",                          true,  ExitStatus::completedOrInteractive, "Pedal A", "\"Pedal A\"" },
        { "--no-window",                          false, ExitStatus::noTransfer,  "", "No MIDI output is a device's own port" },
        { "--no-window --output \"\"",            true,  ExitStatus::cannotStart, "", "--output's value is empty" },
        { "--no-window --output",                 true,  ExitStatus::cannotStart, "", "--output needs a value, and none follows it" },
        { "--no-window --wait --output pedal",    true,  ExitStatus::cannotStart, "", "--wait needs a value, but --output follows it" },
        { "--no-window --wait 5s --output pedal", true,  ExitStatus::cannotStart, "", "--wait needs a whole number of seconds" },
        { "--no-window --outputid",               true,  ExitStatus::cannotStart, "", "--outputid needs a value" },
        { "--no-window --outputid 0",             true,  ExitStatus::cannotStart, "", "--outputid needs an output's number" },
        { "--no-window --outputid 3",             true,  ExitStatus::completedOrInteractive, "Pedal B", "\"Pedal B\"" },
        { "--no-window --output \"pedal b\"",     true,  ExitStatus::completedOrInteractive, "Pedal B", "\"Pedal B\"" },
    };

    for (auto& row : table)
    {
        SCOPED_TRACE (row.commandLine);
        printed.clear();
        devices.clearSent();
        devices.setHardware ("Pedal A", row.pedalIsHardware);
        auto update = makeUpdate (row.commandLine + " --file " + image);
        update->start();

        ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;
        EXPECT_EQ (update->getExitStatus(), row.status) << printed;
        EXPECT_TRUE (printed.contains (row.says)) << printed;

        if (juce::String (row.output).isEmpty())
            EXPECT_EQ (devices.getSentCount(), 0u);
        else
            EXPECT_EQ (devices.getSent (row.output), messages);
    }

    // With no output named and none that is hardware, the list says which are.
    devices.setHardware ("Pedal A", false);
    printed.clear();
    makeUpdate ("--no-window")->start();
    EXPECT_TRUE (printed.contains ("1\tMidi Through Port-0\tout-1\tsoftware\n")) << printed;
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
        EXPECT_EQ (update->getExitStatus(), ExitStatus::completedOrInteractive);
        EXPECT_EQ (devices.getSent ("Pedal B"), messages);
        EXPECT_TRUE (printed.contains ("Updating the pedal on the MIDI output \"Pedal B\"")) << printed;
        EXPECT_TRUE (printed.contains (onTerminal ? "100 %  12/12 messages\x1b[K\nUpdate completed\n"
                                                  : "100 %  12/12 messages\nUpdate completed\n")) << printed;
        // The outcome, then what the link was like.
        EXPECT_TRUE (printed.fromLastOccurrenceOf ("\nUpdate completed\n", false, false).startsWith ("12 messages in ")) << printed;
        EXPECT_TRUE (printed.endsWith ("the pedal never paused\n")) << printed;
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
    EXPECT_EQ (update->getExitStatus(), ExitStatus::completedOrInteractive) << printed;
    EXPECT_EQ (devices.getSent ("Pedal C"), messages);

    printed.clear();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    update = makeUpdate ("--no-window --wait 1 --output \"pedal d\"");
    update->start();
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 1000.0) << "it waited its second";
    EXPECT_EQ (update->getExitStatus(), ExitStatus::noTransfer);
    EXPECT_TRUE (printed.contains ("No MIDI output matches \"pedal d\"")) << printed;

    printed.clear();
    update = makeUpdate ("--no-window --wait 60 --output pedal");
    update->start();
    EXPECT_TRUE (update->hasEnded());
    EXPECT_EQ (update->getExitStatus(), ExitStatus::noTransfer);
    EXPECT_TRUE (printed.contains ("More than one MIDI output matches")) << printed;
}

// A pedal just plugged in may refuse its user for a moment (on a desktop its
// device nodes are given to the user a moment after its port is announced):
// during a wait a refused open is looked at again; at the wait's end the last
// refusal is the reason, with 3.
TEST_F (WindowlessUpdateTest, WithWaitARefusedOpenIsTriedAgainUntilTheWaitEnds)
{
    devices.setOutputOpenFailure ("Pedal C", MidiDeviceLayer::OpenFailure::noRawDevice);
    auto update = makeUpdate ("--no-window --wait 60 --output \"pedal c\" --file " + writeImage (5, 30));
    update->start();
    devices.addOutput ("Pedal C");

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return devices.getOpenRefusals ("Pedal C") >= 2; }, 30000)) << printed;
    EXPECT_FALSE (update->hasEnded()) << printed;

    devices.setOutputOpenFailure ("Pedal C", MidiDeviceLayer::OpenFailure::none);
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;
    EXPECT_EQ (update->getExitStatus(), ExitStatus::completedOrInteractive) << printed;
    EXPECT_EQ (devices.getSent ("Pedal C"), messages);

    printed.clear();
    devices.setOutputInUse ("Pedal C", true);
    update = makeUpdate ("--no-window --wait 1 --output \"pedal c\"");
    update->start();
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;
    EXPECT_EQ (update->getExitStatus(), ExitStatus::noTransfer);
    EXPECT_TRUE (printed.contains ("is in use by another program")) << printed;
}

// With --wait and nothing named, a device's port plugged in before the start
// (a keyboard, say) is never taken: only one that comes during the wait, and
// the first line says why it was taken.
TEST_F (WindowlessUpdateTest, WithWaitAndNothingNamedOnlyADevicePluggedInSinceIsTaken)
{
    devices.setHardware ("Pedal A", true);
    auto update = makeUpdate ("--no-window --wait 60 --file " + writeImage (5, 30));
    update->start();
    ASSERT_TRUE (MessageLoop::flush());
    EXPECT_FALSE (update->hasEnded()) << printed;
    EXPECT_TRUE (printed.contains ("Waiting up to 60 s for the pedal to be plugged in")) << printed;

    devices.addOutput ("Pedal C");
    devices.setHardware ("Pedal C", true);
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;
    EXPECT_EQ (update->getExitStatus(), ExitStatus::completedOrInteractive) << printed;
    EXPECT_EQ (devices.getSent ("Pedal C"), messages);
    EXPECT_TRUE (devices.getSent ("Pedal A").empty());
    EXPECT_TRUE (printed.contains ("\"Pedal C\", the only device's own port to appear since the start.\n")) << printed;

    // None comes: 3, and the words name what was there before.
    printed.clear();
    update = makeUpdate ("--no-window --wait 1 --file " + writeImage (5, 30));
    update->start();
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;
    EXPECT_EQ (update->getExitStatus(), ExitStatus::noTransfer);
    EXPECT_TRUE (printed.contains ("No device's own MIDI port appeared since the start")) << printed;
    EXPECT_TRUE (printed.contains ("There before the start, and so not the pedal: \"Pedal A\" and \"Pedal C\".")) << printed;
    EXPECT_TRUE (devices.getSent ("Pedal A").empty());
}

// A stop before anything was sent, during the start or the wait, ends the run
// as stopped (2), nothing sent, its record saying so.
TEST_F (WindowlessUpdateTest, AStopBeforeTheTransferSendsNothingAndEndsAsStopped)
{
    const auto image = writeImage (3, 20);

    for (const auto* commandLine : { "--no-window --output \"pedal a\" --file ", "--no-window --wait 60 --output \"pedal x\" --file " })
    {
        SCOPED_TRACE (commandLine);
        printed.clear();
        auto update = makeUpdate (commandLine + image);
        const bool waits = juce::String (commandLine).contains ("--wait");

        // During the start (the file read, the output opened), or during the wait.
        if (! waits)
            StopRequests::note();

        update->start();

        if (waits)
        {
            EXPECT_FALSE (update->hasEnded());
            StopRequests::note();
        }

        ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;
        EXPECT_EQ (update->getExitStatus(), ExitStatus::transferInterrupted);
        EXPECT_TRUE (update->wasStopped());
        EXPECT_EQ (update->getRecord()["outcome"].toString(), "stopped");
        EXPECT_TRUE (printed.contains ("Nothing was sent.")) << printed;
        EXPECT_EQ (devices.getSentCount(), 0u);
    }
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

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;
    EXPECT_EQ (update->getExitStatus(), ExitStatus::transferInterrupted);
    const auto sent = devices.getSent ("Pedal A");
    EXPECT_TRUE (printed.upToLastOccurrenceOf ("\n", false, false).upToLastOccurrenceOf ("\n", true, false)
                        .endsWith (juce::String (WindowlessUpdate::stoppedText) + "\n"
                                   + WindowlessUpdate::stoppedCount (sent.size(), 40, true) + "\n")) << printed;

    ASSERT_GE (sent.size(), 2u);
    ASSERT_LT (sent.size(), messages.size());

    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ (sent[i], messages[i]) << "message " << i << " went whole, in order";

    EXPECT_EQ (devices.getCutSends(), 0);

    // What was sent was drained before the run ended, and the count shown is it.
    EXPECT_EQ (devices.getDrainCount ("Pedal A"), 1);
    EXPECT_EQ (devices.getSentAtLastDrain ("Pedal A"), sent.size());
}

// A pedal that takes nothing more as the stop comes is waited for (10 s at
// most); a second Ctrl-C ends that wait at once, and the run says that the
// last message may be cut.
TEST_F (WindowlessUpdateTest, ASecondStopEndsTheWaitForThePedalAtOnce)
{
    devices.setDrainHangs ("Pedal A", true);
    auto update = makeUpdate ("--no-window --outputid 2 --file " + writeImage (40, 600));
    update->start();

    ASSERT_TRUE (devices.waitForSent ("Pedal A", 2, 10000));
    update->requestStop();
    ASSERT_TRUE (devices.waitForHangingSend ("Pedal A", 10000)) << "the stop waits for the pedal";
    EXPECT_FALSE (update->hasEnded());

    // The hanging drain gives up by itself only after 30 s.
    update->requestStop();
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 10000)) << printed;
    EXPECT_EQ (update->getExitStatus(), ExitStatus::transferInterrupted);
    EXPECT_TRUE (printed.contains ("the last message may be cut.\n")) << printed;
}

#if ! JUCE_WINDOWS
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
    EXPECT_EQ (update->getExitStatus(), ExitStatus::transferInterrupted) << printed;
    EXPECT_LT (devices.getSent ("Pedal A").size(), messages.size());
}
#endif

// A pedal that takes nothing for a while (erasing its flash): the progress
// says that the update waits for it, then the update completes.
TEST_F (WindowlessUpdateTest, APedalThatPausesIsWaitedForAndSaidSo)
{
    auto update = makeUpdate ("--no-window --outputid 2 --file " + writeImage (3, 20));
    devices.setBusy ("Pedal A", 1000000);
    update->start();

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return printed.contains (BasicSysexProtocolClass::waitingText); }, 30000))
        << printed;
    devices.setBusy ("Pedal A", 0);

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;
    EXPECT_EQ (update->getExitStatus(), ExitStatus::completedOrInteractive) << printed;
    EXPECT_EQ (devices.getSent ("Pedal A"), messages);
}

// --json: the same run, told as JSON lines, one object each, for a script: the
// start with output and image, progress at every tenth and change of status,
// the wait for the pedal, and one end with the exit status, always last.
TEST_F (WindowlessUpdateTest, WithJsonEveryStepIsALineAndTheEndComesOnceLast)
{
    auto update = makeUpdate ("--no-window --json --output \"pedal b\" --file " + writeImage (20, 30));
    juce::StringArray lines;
    update->onJsonLine = [&lines] (const juce::String& line) { lines.add (line); };
    devices.setBusy ("Pedal B", 1000000);
    update->start();

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return printed.contains (BasicSysexProtocolClass::waitingText); }, 30000))
        << printed;
    devices.setBusy ("Pedal B", 0);
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;

    juce::Array<juce::var> events;

    for (const auto& line : lines)
    {
        EXPECT_FALSE (line.containsChar ('\n'));
        const auto parsed = juce::JSON::parse (line);
        ASSERT_TRUE (parsed.isObject()) << line;
        EXPECT_TRUE (parsed["time"].toString().endsWithChar ('Z')) << line;
        EXPECT_EQ (parsed["format"].toString(), JsonLines::formatName) << line;
        EXPECT_EQ ((int) parsed["format_version"], JsonLines::formatVersion) << line;
        EXPECT_EQ (parsed["updater_version"].toString(), JUCE_APPLICATION_VERSION_STRING) << line;
        events.add (parsed);
    }

    ASSERT_GE (events.size(), 3) << lines.joinIntoString ("\n");
    const auto& start = events.getFirst();
    EXPECT_EQ (start["event"].toString(), "start");
    EXPECT_EQ (start["output"]["name"].toString(), "Pedal B");
    EXPECT_EQ ((int) start["output"]["number"], 3);
    EXPECT_EQ ((int) start["image"]["messages"], 20);
    EXPECT_EQ ((int) start["image"]["bytes"], 600);
    EXPECT_EQ (start["image"]["sha256"].toString().length(), 64);

    const auto& end = events.getLast();
    EXPECT_EQ (end["event"].toString(), "end");
    EXPECT_EQ (end["outcome"].toString(), "completed");
    EXPECT_EQ ((int) end["exit_status"], 0);
    EXPECT_EQ ((int) end["sent"], 20);
    EXPECT_EQ ((int) end["total"], 20);
    EXPECT_EQ (end["message"].toString(), "Update completed");
    // The record names the image as the start did.
    EXPECT_EQ (JsonLines::line (end["image"]), JsonLines::line (start["image"]));
    // The pedal's pause, as the link's record and its summary line tell it.
    EXPECT_EQ ((int) end["pedal_pauses"], 1);
    EXPECT_GE ((int) end["longest_pause_ms"], 1000);
    EXPECT_EQ ((int) end["longest_pause_at_message"], 1);
    EXPECT_EQ ((int) end["pause_floor_ms"], 20 * (30 / 3 + 10));
    EXPECT_GE ((int) end["elapsed_ms"], (int) end["pause_floor_ms"] + (int) end["longest_pause_ms"]);
    EXPECT_TRUE (printed.fromLastOccurrenceOf ("Update completed\n", false, false)
                        .startsWith ("20 messages in ")) << printed;
    EXPECT_TRUE (printed.contains ("; the pedal paused once, 1.")) << printed;

    int lastPercent = -1, waits = 0;

    for (int i = 1; i < events.size() - 1; ++i)
    {
        const auto& e = events.getReference (i);
        ASSERT_EQ (e["event"].toString(), "progress") << lines[i];
        EXPECT_GE ((int) e["percent"], lastPercent) << lines[i];
        lastPercent = (int) e["percent"];
        waits += e["status"].toString() == "waiting_for_pedal" ? 1 : 0;
    }

    EXPECT_EQ (lastPercent, 100);
    EXPECT_EQ (waits, 1) << lines.joinIntoString ("\n");
    // The words stay on standard error, and no JSON goes there.
    EXPECT_TRUE (printed.contains ("Update completed")) << printed;
    EXPECT_FALSE (printed.contains ("\"event\"")) << printed;
}

// A run that sends nothing ends with its one JSON line too; where the system's
// MIDI cannot be reached, that is what the run says, once.
TEST_F (WindowlessUpdateTest, WithJsonARunThatSendsNothingEndsWithOneLine)
{
    const struct { juce::String commandLine; bool noMidi; const char* outcome; int status; const char* says; } table[] = {
        { "--no-window --json --outputid 7", false, "not_sent",     3, "There is no MIDI output number 7." },
        { "--no-window --json --bogus",      false, "cannot_start", 5, "unknown option --bogus" },
        { "--no-window --json",              true,  "not_sent",     3, "There is no MIDI output: the sequencer is missing. Nothing was sent." },
        { "--no-window --json --wait 1 --output pedal", true, "not_sent", 3, "There is no MIDI output: the sequencer is missing. Nothing was sent." },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.commandLine);
        printed.clear();

        if (c.noMidi)
            devices.setOutputs ({});

        devices.setWhyNoMidi (c.noMidi ? "the sequencer is missing" : "");
        auto update = makeUpdate (c.commandLine);
        juce::StringArray lines;
        update->onJsonLine = [&lines] (const juce::String& line) { lines.add (line); };
        update->start();
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;

        ASSERT_EQ (lines.size() - (c.commandLine.contains ("--wait") ? 1 : 0), 1) << lines.joinIntoString ("\n");
        const auto end = juce::JSON::parse (lines[lines.size() - 1]);
        EXPECT_EQ (end["event"].toString(), "end");
        EXPECT_EQ (end["outcome"].toString(), c.outcome);
        EXPECT_EQ ((int) end["exit_status"], c.status);
        EXPECT_EQ ((int) end["sent"], 0);
        EXPECT_TRUE (end["message"].toString().contains (c.says)) << lines[0];
        // The image, read before the output was looked for: named though nothing was sent.
        EXPECT_EQ (end["image"]["source"].toString(), "built-in");
        EXPECT_EQ (end["image"]["sha256"].isVoid(), c.status == ExitStatus::cannotStart) << lines[0];
        EXPECT_EQ ((int) end["image"]["messages"], c.status == ExitStatus::cannotStart ? 0 : 495) << lines[0];
        EXPECT_EQ (printed.indexOf (c.says), printed.lastIndexOf (c.says)) << printed;
        EXPECT_TRUE (printed.contains (c.says)) << printed;
        EXPECT_EQ (devices.getSentCount(), 0u);
    }
}

// --log on a single update: its record appended, whatever the outcome; a log
// that cannot be written ends the run before anything is sent.
TEST_F (WindowlessUpdateTest, WithLogItsRecordIsAppendedAndALogItCannotWriteSendsNothing)
{
    const auto log = folder.child ("one.jsonl");
    const auto image = writeImage (5, 20);

    for (const auto& [options, status] : { std::pair<juce::String, int> { "--outputid 2", ExitStatus::completedOrInteractive },
                                           std::pair<juce::String, int> { "--outputid 7", ExitStatus::noTransfer } })
    {
        auto update = makeUpdate ("--no-window " + options + " --log " + log.getFullPathName() + " --file " + image);
        update->start();
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;
        EXPECT_EQ (update->getExitStatus(), status);
    }

    const auto lines = juce::StringArray::fromLines (log.loadFileAsString().trimEnd());
    ASSERT_EQ (lines.size(), 2) << log.loadFileAsString();
    EXPECT_EQ (juce::JSON::parse (lines[0])["outcome"].toString(), "completed");
    EXPECT_EQ (juce::JSON::parse (lines[1])["outcome"].toString(), "not_sent");

    devices.clearSent();
    printed.clear();
    auto refused = makeUpdate ("--no-window --outputid 2 --log " + folder.child ("none/x.jsonl").getFullPathName()
                               + " --file " + image);
    refused->start();
    EXPECT_TRUE (refused->hasEnded());
    EXPECT_EQ (refused->getExitStatus(), ExitStatus::cannotStart);
    EXPECT_TRUE (printed.contains ("x.jsonl\" cannot be written: ")) << printed;
    EXPECT_TRUE (printed.endsWith (". Nothing was sent.\n")) << printed;
    EXPECT_EQ (devices.getSentCount(), 0u);
}

// A record the log refuses (a full disk) ends the run with 5, though the pedal
// was updated, and says so: on standard error and in the last JSON line.
TEST_F (WindowlessUpdateTest, ARecordTheLogRefusesEndsTheRunWith5)
{
    if (! juce::File ("/dev/full").exists())
        GTEST_SKIP() << "no /dev/full here";

    auto update = makeUpdate ("--no-window --json --outputid 2 --log /dev/full --file " + writeImage (5, 20));
    juce::StringArray lines;
    update->onJsonLine = [&lines] (const juce::String& line) { lines.add (line); };
    update->start();
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;

    EXPECT_EQ (update->getExitStatus(), ExitStatus::cannotStart) << printed;
    EXPECT_EQ (devices.getSentCount(), 5u);
    EXPECT_TRUE (printed.contains ("Update completed\n")) << printed;
    EXPECT_TRUE (printed.endsWith ("The record of the update could not be written to the log \"/dev/full\": "
                                   + juce::String (std::strerror (ENOSPC)) + ".\n")) << printed;

    const auto end = juce::JSON::parse (lines[lines.size() - 1]);
    EXPECT_EQ (end["outcome"].toString(), "completed");
    EXPECT_EQ ((int) end["exit_status"], ExitStatus::cannotStart);
    EXPECT_TRUE (end["message"].toString().startsWith ("Update completed\nThe record of the update could not be written"))
        << lines[lines.size() - 1];
}

// Names and paths as the system gives them, whatever bytes they hold, come
// out in lines that a JSON reader takes, and in the log's record.
TEST_F (WindowlessUpdateTest, NamesAndPathsWithAnyBytesMakeJsonLinesAndRecords)
{
    // As the program reads them: bytes that are not UTF-8 as U+FFFD (Utf8Text).
    devices.setOutputs ({ Utf8Text::fromBytes ("Pedal \a\x1b[2J\xff\xc3 B") });
    const auto log = folder.child ("any.jsonl");
    const auto bytes = Utf8Text::fromBytes ("/no/such/\a\tfile\x80\xe9.syx");

    for (const auto& [file, what] : { std::pair<juce::String, const char*> { writeImage (5, 20), "a name that is not UTF-8" },
                                      std::pair<juce::String, const char*> { bytes, "a path that is not UTF-8" } })
    {
        SCOPED_TRACE (what);
        auto update = makeUpdate ("--no-window --json --output pedal --log " + log.getFullPathName() + " --file " + file);
        juce::StringArray lines;
        update->onJsonLine = [&lines] (const juce::String& line) { lines.add (line); };
        update->start();
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;

        for (const auto& line : lines)
        {
            for (const auto* c = line.toRawUTF8(); *c != 0; ++c)
                ASSERT_TRUE (*c >= 0x20 && *c < 0x7f) << line;

            juce::var parsed;
            EXPECT_TRUE (juce::JSON::parse (line, parsed).wasOk()) << line;
        }

        EXPECT_EQ (JsonLines::line (juce::JSON::parse (lines[lines.size() - 1])), lines[lines.size() - 1]);
    }

    const auto records = juce::StringArray::fromLines (log.loadFileAsString().trimEnd());
    ASSERT_EQ (records.size(), 2) << log.loadFileAsString();
    EXPECT_TRUE (records[0].contains ("\"name\": \"Pedal \\u0007\\u001b[2J\\ufffd\\ufffd B\"")) << records[0];
    EXPECT_TRUE (records[1].contains ("\"source\": \"/no/such/\\u0007\\u0009file\\ufffd\\ufffd.syx\"")) << records[1];
    EXPECT_EQ (juce::JSON::parse (records[0])["outcome"].toString(), "completed");
    EXPECT_EQ (juce::JSON::parse (records[1])["outcome"].toString(), "not_sent");
}

// On a terminal a refusal says what to do there, never the window's "select
// the output again"; a device refused for permission says so and what the
// user can do, never to unplug it.
TEST_F (WindowlessUpdateTest, ARefusalSaysWhatToDoOnATerminal)
{
    using Failure = MidiDeviceLayer::OpenFailure;
    const struct { Failure failure; const char* says; } rows[] = {
        { Failure::inUse,        "is in use by another program, so nothing can be sent to it." },
        { Failure::noRawDevice,  "Unplug the device and plug it in again, then run the update again." },
        { Failure::noPermission, "that this user may not open (permission denied)" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.says);
        printed.clear();
        devices.setOutputOpenFailure ("Pedal B", row.failure);
        auto update = makeUpdate ("--no-window --output \"pedal b\"");
        update->start();

        ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;
        EXPECT_EQ (update->getExitStatus(), ExitStatus::noTransfer);
        EXPECT_TRUE (printed.contains (row.says)) << printed;
        EXPECT_FALSE (printed.contains ("select the output")) << printed;

        if (row.failure == Failure::noPermission)
        {
            EXPECT_FALSE (printed.containsIgnoreCase ("unplug")) << printed;
            EXPECT_TRUE (printed.contains ("--wait SECONDS tries again by itself")) << printed;
        }
    }

    // A transfer that fails on its output (here the pedal goes as its last
    // message leaves) says so in a terminal's words too.
    devices.setOutputOpenFailure ("Pedal B", Failure::none);
    devices.setDrainResult ("Pedal B", txGone);
    printed.clear();
    auto update = makeUpdate ("--no-window --output \"pedal b\" --file " + writeImage (3, 30));
    update->start();

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return update->hasEnded(); }, 30000)) << printed;
    EXPECT_EQ (update->getExitStatus(), ExitStatus::transferFailed);
    EXPECT_TRUE (printed.contains ("Update failed: the MIDI output went away. Plug the pedal in again, then run the update again.\n"))
        << printed;
    EXPECT_FALSE (printed.containsIgnoreCase ("retry")) << printed;
}
