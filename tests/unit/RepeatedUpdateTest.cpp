/*
 * Runs the repeated, windowless update from its command line to its exit status, against fake MIDI
 * outputs and a log in a temporary folder. A test builds a run, starts it, then plugs outputs in
 * and out or notes a stop while the message loop turns. Printed text serves as the signal that the
 * run has reached a given state, so each step waits for its phrase before the next one. Results
 * are then compared across the printed text, the log, the JSON lines and the messages the fake
 * output received.
 */
#include "app/RepeatedUpdate.h"

#include "app/StopRequests.h"
#include "app/UnattendedPolicy.h"
#include "ui/JsonLines.h"
#include "support/FakeMidiDeviceLayer.h"
#include "support/MemoryImage.h"
#include "support/MessageLoop.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
    // Holds what a run works with and what it gives out. A run's callbacks write into this
    // fixture, so a run must not outlive it; the tests keep theirs as locals.
    class RepeatedUpdateTest : public ::testing::Test
    {
    protected:
        RepeatedUpdateTest()
        {
            // This output does not contain "pedal", so a run started with --output pedal has to
            // wait until a test adds one that does.
            devices.setOutputs ({ "Midi Through Port-0" });
            // Twelve messages of 30 bytes, 360 in all: the figures that the record checks count
            // on.
            image = folder.write ("image.syx", MemoryImage::makeMessages (std::vector<size_t> (12, 30))).getFullPathName();
            logFile = folder.child ("bench.jsonl");
        }

        // Puts the command line together from the image and log as they are at the call, so a test
        // that wants others must set them before it calls this. The run is not started yet, which
        // leaves room to hook up the JSON lines first and miss none.
        std::unique_ptr<RepeatedUpdate> makeRun (const juce::String& options)
        {
            auto run = std::make_unique<RepeatedUpdate> (
                CommandLineOptions::parse ("--no-window " + options + " --log " + logFile.getFullPathName()
                                           + " --file " + image),
                [this] (const juce::String& text) { printed += text; }, false, &devices);
            run->onJsonLine = [this] (const juce::String& line) { jsonLines.add (line); };
            return run;
        }

        /** The log's records, parsed. */
        juce::Array<juce::var> records() const
        {
            juce::Array<juce::var> parsed;

            // Without the trim, the line end after the last record would give one more, empty line
            // and so a record too many. A missing or empty log gives no records.
            for (const auto& line : juce::StringArray::fromLines (logFile.loadFileAsString().trimEnd()))
                parsed.add (juce::JSON::parse (line));

            return parsed;
        }

        bool printedAtLeast (const juce::String& text, int times, int timeoutMs = 20000)
        {
            return MessageLoop::runUntil ([&] { return printed.indexOf (text) >= 0
                                                       && (times == 1 || printed.fromLastOccurrenceOf (text, false, false).length()
                                                                               < printed.fromFirstOccurrenceOf (text, false, false).length()); },
                                          timeoutMs);
        }

        FakeMidiDeviceLayer devices;
        TempFolder folder { "bench" };
        juce::String image;
        juce::File logFile;
        // Grows over all runs of a test. One with several runs clears it between them, or a wait
        // for a phrase could be met by an earlier run's text.
        juce::String printed;
        juce::StringArray jsonLines;
    };

    // Searches again one character after each hit, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    int count (const juce::String& text, const juce::String& of)
    {
        int n = 0;

        for (int i = text.indexOf (of); i >= 0; i = text.indexOf (i + 1, of))
            ++n;

        return n;
    }
}

// Pedal after pedal: each is updated once, however long it stays plugged in;
// the next is looked for once it has gone. Each pedal's record is in the log.
TEST_F (RepeatedUpdateTest, EachPedalOnceThenTheNextAfterItHasGone)
{
    // Started before any matching output exists, so that the wait for the first pedal is seen as
    // well.
    auto run = makeRun ("--repeat 2 --output pedal");
    run->start();
    ASSERT_FALSE (run->hasEnded()) << printed;
    EXPECT_TRUE (printed.contains ("Pedal 1 of 2: waiting for a MIDI output that matches \"pedal\"")) << printed;

    devices.addOutput ("Pedal MIDI 1");
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return printed.contains ("to go (unplugged, or restarting)"); }, 20000)) << printed;
    EXPECT_EQ (devices.getSent ("Pedal MIDI 1").size(), 12u);

    // Left plugged in: not updated again while it stays.
    MessageLoop::runUntil ([&] { return devices.getSent ("Pedal MIDI 1").size() > 12; }, 1000);
    // The wait above is expected to time out, so its result is not checked: it gives a second
    // update one second in which to show itself.
    EXPECT_EQ (devices.getSent ("Pedal MIDI 1").size(), 12u);
    EXPECT_EQ (count (printed, "Pedal 2 of 2: waiting"), 0) << printed;

    // Unplugged, and the next one plugged in (under the same name and identifier).
    devices.removeOutput ("Pedal MIDI 1");
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return printed.contains ("Pedal 2 of 2: waiting"); }, 20000)) << printed;
    // Cleared between unplugging and plugging in, so that the 12 messages counted at the end are
    // the second pedal's alone.
    devices.clearSent();
    devices.addOutput ("Pedal MIDI 1");

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return run->hasEnded(); }, 20000)) << printed;
    EXPECT_EQ (run->getExitStatus(), ExitStatus::completedOrInteractive) << printed;
    EXPECT_EQ (devices.getSent ("Pedal MIDI 1").size(), 12u);
    EXPECT_TRUE (printed.endsWith ("2 pedals: 2 completed.\n")) << printed;

    const auto logged = records();
    ASSERT_EQ (logged.size(), 2) << logFile.loadFileAsString();

    for (int i = 0; i < 2; ++i)
    {
        const auto& r = logged.getReference (i);
        EXPECT_EQ ((int) r["pedal"], i + 1);
        EXPECT_EQ (r["outcome"].toString(), "completed");
        EXPECT_EQ ((int) r["exit_status"], 0);
        EXPECT_EQ (r["output"]["name"].toString(), "Pedal MIDI 1");
        EXPECT_TRUE (r["output"]["identifier"].toString().startsWith ("out-")) << JsonLines::line (r);
        EXPECT_EQ (r["format"].toString(), JsonLines::formatName);
        EXPECT_EQ ((int) r["format_version"], JsonLines::formatVersion);
        EXPECT_EQ (r["updater_version"].toString(), JUCE_APPLICATION_VERSION_STRING);
        EXPECT_EQ (r["image"]["source"].toString(), image);
        EXPECT_EQ ((int) r["image"]["messages"], 12);
        EXPECT_EQ ((int) r["image"]["bytes"], 12 * 30);
        // A SHA-256 hash is 32 bytes, hence 64 hex digits.
        EXPECT_EQ (r["image"]["sha256"].toString().length(), 64);
        EXPECT_EQ ((int) r["sent"], 12);
        EXPECT_EQ ((int) r["total"], 12);
        EXPECT_GE ((int) r["elapsed_ms"], (int) r["pause_floor_ms"]);
        // Each 30-byte message counts for 30 / 3 + 10 = 20 ms, so twelve give a floor of 240 ms.
        EXPECT_EQ ((int) r["pause_floor_ms"], 12 * (30 / 3 + 10));
        EXPECT_TRUE (r.hasProperty ("longest_pause_ms"));
        EXPECT_TRUE (r["time"].toString().endsWithChar ('Z'));
    }

    // The JSON lines carry the same records, each pedal's numbered, then the run's summary.
    ASSERT_GE (jsonLines.size(), 2);
    // The summary comes last, so the second pedal's record is the line before it, and has to match
    // the logged one character for character.
    EXPECT_EQ (jsonLines[jsonLines.size() - 2], JsonLines::line (logged.getLast()));
    const auto summary = juce::JSON::parse (jsonLines[jsonLines.size() - 1]);
    EXPECT_EQ (summary["event"].toString(), "summary");
    EXPECT_EQ ((int) summary["format_version"], JsonLines::formatVersion);
    EXPECT_EQ ((int) summary["exit_status"], 0);
    EXPECT_EQ ((int) summary["pedals"], 2);
    EXPECT_EQ ((int) summary["outcomes"]["completed"], 2);
}

// The exit status is that of the first pedal that did not complete, and the
// run goes on past it; the last line counts each outcome.
TEST_F (RepeatedUpdateTest, AFailedPedalIsRecordedAndItsStatusIsTheRunsOwn)
{
    // Twenty messages of 300 bytes keep the update going long enough to unplug the output after
    // the second one. Set before makeRun(), which copies the path into the command line.
    image = folder.write ("longer.syx", MemoryImage::makeMessages (std::vector<size_t> (20, 300))).getFullPathName();
    auto run = makeRun ("--repeat 2 --output pedal");
    devices.addOutput ("Pedal MIDI 1");
    run->start();

    // Unplugged part way: the update fails; the next pedal completes.
    ASSERT_TRUE (devices.waitForSent ("Pedal MIDI 1", 2, 20000));
    devices.removeOutput ("Pedal MIDI 1");
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return printed.contains ("Pedal 2 of 2: waiting"); }, 20000)) << printed;
    devices.addOutput ("Pedal MIDI 1");

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return run->hasEnded(); }, 20000)) << printed;
    // The second pedal completes, yet the run keeps the first one's failure as its status.
    EXPECT_EQ (run->getExitStatus(), ExitStatus::transferFailed) << printed;
    EXPECT_TRUE (printed.endsWith ("2 pedals: 1 completed, 1 failed.\n")) << printed;

    const auto logged = records();
    ASSERT_EQ (logged.size(), 2);
    EXPECT_EQ (logged[0]["outcome"].toString(), "failed");
    EXPECT_EQ ((int) logged[0]["exit_status"], 1);
    EXPECT_EQ (logged[1]["outcome"].toString(), "completed");
}

// A stop while waiting ends the run at once, whatever it waits for, and
// nothing more is sent; one while the pedal is updated stops that update
// after a whole message, then ends the run.
TEST_F (RepeatedUpdateTest, AStopEndsTheRunAtOnceWhileWaitingAndAfterAWholeMessageWhileUpdating)
{
    {
        SCOPED_TRACE ("stopped before any pedal");
        // With 0 the run does not end by itself after a pedal: in the next block it has updated
        // one and goes on waiting until it is stopped.
        auto run = makeRun ("--repeat 0 --output pedal");
        run->start();
        // A stop is noted globally, not on the run, and comes after start(). The runs in the later
        // blocks still start and send in spite of this one.
        StopRequests::note();
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return run->hasEnded(); }, 20000)) << printed;
        EXPECT_EQ (run->getExitStatus(), ExitStatus::noTransfer) << printed;
        EXPECT_TRUE (printed.endsWith ("No pedal was updated.\n")) << printed;
        // A log that was created but is still empty passes too; only written content fails.
        EXPECT_FALSE (logFile.exists() && logFile.getSize() > 0);
    }

    {
        SCOPED_TRACE ("stopped while the pedal updated last stays plugged in");
        printed.clear();
        auto run = makeRun ("--repeat 0 --output pedal");
        devices.addOutput ("Pedal MIDI 1");
        run->start();
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return printed.contains ("to go (unplugged"); }, 20000)) << printed;
        StopRequests::note();
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return run->hasEnded(); }, 20000)) << printed;
        EXPECT_EQ (run->getExitStatus(), ExitStatus::completedOrInteractive) << printed;
        EXPECT_TRUE (printed.endsWith ("Stopped while waiting for the pedal to go. 1 pedal: 1 completed.\n")) << printed;
        // The block before wrote no record to this same log, so the one found here is this run's.
        EXPECT_EQ (records().size(), 1);
        // Taken away so that the next block can add it as a newly plugged pedal.
        devices.removeOutput ("Pedal MIDI 1");
    }

    {
        SCOPED_TRACE ("stopped during an update");
        printed.clear();
        // The block above left a record here; with the log gone, the single record expected below
        // can only be this run's.
        logFile.deleteFile();
        // At the rate the first test expects, a message of this size takes 600 / 3 + 10 = 210 ms
        // and all forty 8.4 s, which leaves ample time for a stop part way.
        image = folder.write ("long.syx", MemoryImage::makeMessages (std::vector<size_t> (40, 600))).getFullPathName();
        auto run = makeRun ("--repeat 3 --output pedal");
        // Otherwise the messages of the block above could satisfy the wait for two, and the stop
        // would come before this update had sent anything.
        devices.clearSent();
        devices.addOutput ("Pedal MIDI 1");
        run->start();
        ASSERT_TRUE (devices.waitForSent ("Pedal MIDI 1", 2, 20000));
        StopRequests::note();
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return run->hasEnded(); }, 20000)) << printed;
        EXPECT_EQ (run->getExitStatus(), ExitStatus::transferInterrupted) << printed;
        EXPECT_TRUE (printed.endsWith ("1 pedal: 1 stopped.\n")) << printed;

        const auto logged = records();
        ASSERT_EQ (logged.size(), 1);
        EXPECT_EQ (logged[0]["outcome"].toString(), "stopped");
        // How many messages go out before the stop takes effect is not fixed, so the record is
        // compared with what the output received.
        EXPECT_EQ ((int) logged[0]["sent"], (int) devices.getSent ("Pedal MIDI 1").size());
    }
}

// What cannot start sends nothing and ends with 5: no --output to match each
// pedal by, or a log that cannot be written.
TEST_F (RepeatedUpdateTest, ItStartsOnlyWithAnOutputToMatchAndALogItCanWrite)
{
    // A matching pedal is there from the start, so sending nothing is due to the refusal and not
    // to a lack of outputs.
    devices.addOutput ("Pedal MIDI 1");
    // The two log rows fail in different ways: the first names a file in a folder that was not
    // made, the second names a folder itself.
    const struct { juce::String commandLine; const char* says; } table[] = {
        { "--no-window --repeat 2", "--repeat needs --output TEXT" },
        { "--no-window --repeat 2 --output pedal --log " + folder.child ("none/bench.jsonl").getFullPathName(),
          "bench.jsonl\" cannot be written: " },
        { "--no-window --repeat 2 --output pedal --log " + folder.getFolder().getFullPathName(),
          "\" cannot be written: " },
        { "--no-window --repeat two --output pedal", "--repeat needs a whole number of pedals" },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.commandLine);
        printed.clear();
        RepeatedUpdate run (CommandLineOptions::parse (c.commandLine), [this] (const juce::String& t) { printed += t; },
                            false, &devices);
        run.start();
        // Checked straight after start(), with no turn of the message loop between: the refusal
        // has to be complete when start() returns.
        EXPECT_TRUE (run.hasEnded());
        EXPECT_EQ (run.getExitStatus(), ExitStatus::cannotStart);
        EXPECT_TRUE (printed.contains (c.says)) << printed;
        EXPECT_TRUE (printed.trimEnd().endsWith ("Nothing was sent.") || printed.contains ("Nothing was sent; ")) << printed;
        EXPECT_EQ (devices.getSentCount(), 0u);
    }
}

// A log that is not a file on a disk is written as any log (nothing to sync):
// every pedal is updated. One that refuses a record ends the run after that
// pedal, with 5, and says so; the next pedal is not looked for.
TEST_F (RepeatedUpdateTest, ALogThatIsNoFileIsWrittenAndOneThatRefusesARecordEndsTheRunWith5)
{
    // On Linux, /dev/null accepts and discards what is written, while /dev/full can be opened but
    // fails each write for lack of space. The second row therefore gets past the start and fails
    // only at its first record, when pedal 1 has already been updated.
    const struct { const char* log; int status; int pedals; const char* endsWith; } table[] = {
        { "/dev/null", ExitStatus::completedOrInteractive, 2, "\n2 pedals: 2 completed.\n" },
        { "/dev/full", ExitStatus::cannotStart,            1,
          "The record of pedal 1 could not be written to the log \"/dev/full\": " },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.log);

        // Skipping leaves the whole test, not just this row, so the rows after it are not run
        // either.
        if (! juce::File (c.log).exists())
            GTEST_SKIP() << "no " << c.log << " here";

        printed.clear();
        jsonLines.clear();
        logFile = juce::File (c.log);
        auto run = makeRun ("--repeat 2 --output pedal");
        devices.addOutput ("Pedal MIDI 1");
        run->start();

        // Only the run that goes on to a second pedal needs the first one unplugged; the other has
        // to end by itself with its pedal still plugged in.
        if (c.pedals == 2)
        {
            ASSERT_TRUE (MessageLoop::runUntil ([&] { return printed.contains ("to go (unplugged, or restarting)"); }, 20000))
                << printed;
            devices.removeOutput ("Pedal MIDI 1");
            ASSERT_TRUE (MessageLoop::runUntil ([&] { return printed.contains ("Pedal 2 of 2: waiting"); }, 20000)) << printed;
            devices.addOutput ("Pedal MIDI 1");
        }

        ASSERT_TRUE (MessageLoop::runUntil ([&] { return run->hasEnded(); }, 20000)) << printed;
        // In the second row the pedal itself completed, so the 5 comes from the log alone and
        // takes the place of the success status.
        EXPECT_EQ (run->getExitStatus(), c.status) << printed;
        EXPECT_EQ (run->getPedalsUpdated(), c.pedals);
        EXPECT_EQ (count (printed, "Update completed"), c.pedals) << printed;
        EXPECT_TRUE (printed.contains (c.endsWith)) << printed;
        EXPECT_TRUE (printed.endsWith (c.pedals == 2 ? "2 pedals: 2 completed.\n" : "1 pedal: 1 completed.\n")) << printed;
        // Pedal 2 is waited for once in the first row (2 - 1) and not at all in the second (1 -
        // 1).
        EXPECT_EQ (count (printed, "Pedal 2 of 2: waiting"), c.pedals - 1) << printed;

        const auto summary = juce::JSON::parse (jsonLines[jsonLines.size() - 1]);
        EXPECT_EQ ((int) summary["exit_status"], c.status);
        // The trim drops the line break that leads the first row's text and the space that ends
        // the second's, neither of which the summary's message need contain.
        EXPECT_TRUE (summary["message"].toString().contains (juce::String (c.endsWith).trim())) << jsonLines.joinIntoString ("\n");
        // Each row leaves a pedal plugged in at its end; it goes here so that the next row's run
        // meets a newly added one.
        devices.removeOutput ("Pedal MIDI 1");
    }
}
