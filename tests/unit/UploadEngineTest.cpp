#include "support/ChangeCounter.h"
#include "firmware/FirmwareImageCheck.h"
#include "support/MemoryImage.h"
#include "support/MessageLoop.h"
#include "support/ProbeTiming.h"
#include "support/RecordingTransport.h"
#include "support/TestApplication.h"
#include "transfer/BasicSysexProtocolClass.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace
{
    class UploadEngine : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            protocol.reset();   // stops the worker before the transport and image go
        }

        /** pauseMs < 0: the engine's own pauses; otherwise this pause after every message. */
        void make (const std::vector<size_t>& lengths, bool fullSpeed = false, int pauseMs = -1)
        {
            bytes = MemoryImage::makeMessages (lengths);
            image = std::make_unique<MemoryImage> (bytes);
            image->setFullSpeed (fullSpeed ? 1 : 0);
            timing = std::make_unique<ProbeTiming> (pauseMs);
            protocol = std::make_unique<BasicSysexProtocolClass> (&transport, image.get(), timing.get());
        }

        /** Runs the message loop (which the worker needs for its message-thread
            lock) until n messages have been sent. */
        bool runUntilSent (size_t n)
        {
            return MessageLoop::runUntil ([this, n] { return transport.getCount() >= n; });
        }

        void makeRaw (std::vector<uint8_t> raw)
        {
            bytes = std::move (raw);
            image = std::make_unique<MemoryImage> (bytes);
            timing = std::make_unique<ProbeTiming>();
            protocol = std::make_unique<BasicSysexProtocolClass> (&transport, image.get(), timing.get());
        }

        bool runToEnd (int timeoutMs = 20000)
        {
            return MessageLoop::runUntil ([this] { return ! protocol->isThreadRunning(); }, timeoutMs)
                && MessageLoop::flush();
        }

        /** Each real gap between two sends (the monotonic high-resolution clock,
            read on entry to Tx) is at least the pause of the first one. The
            engine marks the start of a pause a few instructions before Tx reads
            the clock, and that distance can differ from one message to the next:
            hence 0.05 ms of slack per gap, and none over the whole. */
        void expectPaced (bool fullSpeed)
        {
            const auto recs = transport.getRecords();
            ASSERT_GE (recs.size(), 2u);

            double owed = 0;

            for (size_t i = 0; i + 1 < recs.size(); ++i)
            {
                const double pause = UploadTiming::pauseMilliseconds (recs[i].bytes.size(), fullSpeed);
                const double gap = recs[i + 1].hiResMs - recs[i].hiResMs;
                EXPECT_GE (gap + 0.05, pause) << "after message " << i << " of " << recs[i].bytes.size() << " bytes";
                owed += pause;
            }

            EXPECT_GE (recs.back().hiResMs - recs.front().hiResMs, owed);
        }

        RecordingTransport transport;
        std::vector<uint8_t> bytes;
        std::unique_ptr<MemoryImage> image;
        std::unique_ptr<ProbeTiming> timing;
        std::unique_ptr<BasicSysexProtocolClass> protocol;    // deleted first: stops the worker
    };
}

//==============================================================================
TEST_F (UploadEngine, CompleteTransferAtTheNormalPace)
{
    make ({ 599, 9, 9 });
    protocol->Upload();
    ASSERT_TRUE (runToEnd());

    EXPECT_EQ (transport.concatenated(), bytes);
    EXPECT_EQ (transport.getCount(), 3u);
    EXPECT_EQ (protocol->getFraction(), 1.0);
    EXPECT_EQ (protocol->getProgress(), ProtocolBaseClass::Done);
    EXPECT_EQ (protocol->getProgressText(), "Update completed");
    EXPECT_FALSE (protocol->lastTransferFailed());
    expectPaced (false);
}

TEST_F (UploadEngine, FullSpeedPausesAtLeast15ms)
{
    make ({ 9, 599, 300, 2, 9, 40 }, true);
    protocol->Upload();
    ASSERT_TRUE (runToEnd());

    EXPECT_EQ (transport.concatenated(), bytes);
    expectPaced (true);
}

TEST_F (UploadEngine, SlowTxIsFollowedByNoSleep)
{
    make ({ 599, 9, 9 });
    transport.setSlowTx (0, 260);   // longer than the 209 ms owed

    std::vector<int> sleepsAtTx;    // the worker's sleeps before each send
    transport.setOnTx ([&] (size_t) { sleepsAtTx.push_back (timing->sleeps.load()); });

    protocol->Upload();
    ASSERT_TRUE (runToEnd());

    ASSERT_EQ (sleepsAtTx.size(), 3u);
    EXPECT_EQ (sleepsAtTx[1], sleepsAtTx[0]) << "the slow send used up the whole pause";
    EXPECT_GT (sleepsAtTx[2], sleepsAtTx[1]);
}

TEST_F (UploadEngine, SleepsAFewTimesPerMessageNotEveryFewMilliseconds)
{
    make ({ 599, 599, 599, 9 });

    protocol->Upload();
    ASSERT_TRUE (runToEnd());

    // A 209 ms pause polled every 2 ms would be about 100 sleeps.
    EXPECT_LE (timing->sleeps.load(), 4 * 3);
    expectPaced (false);
}

TEST_F (UploadEngine, BuiltInShapeShowsDoneOnlyOnceTheLastMessageHasGone)
{
    make (MemoryImage::builtInShape(), false, 0);

    std::vector<double> progressAtTx;
    std::mutex m;
    transport.setOnTx ([&] (size_t) { std::lock_guard<std::mutex> l (m); progressAtTx.push_back (protocol->getProgress()); });

    protocol->Upload();
    ASSERT_TRUE (runToEnd());

    ASSERT_EQ (progressAtTx.size(), 495u);
    EXPECT_EQ (transport.concatenated(), bytes);
    // progressAtTx[k] is the progress after messages 1..k.
    EXPECT_EQ (progressAtTx[491], 0.99) << "after message 491";
    EXPECT_EQ (progressAtTx[494], 0.99) << "after message 494 of 495";
    EXPECT_EQ (protocol->getProgress(), ProtocolBaseClass::Done);
    EXPECT_EQ (protocol->getProgressText(), "Update completed");
    EXPECT_EQ (protocol->getFraction(), 1.0);
}

TEST_F (UploadEngine, ImageOfOneMessageEndingOnItsLastByte)
{
    make ({ 5 }, true);
    protocol->Upload();
    ASSERT_TRUE (runToEnd());

    EXPECT_EQ (transport.getCount(), 1u);
    EXPECT_EQ (protocol->getFraction(), 1.0);
    EXPECT_EQ (protocol->getProgressText(), "Update completed");
}

TEST_F (UploadEngine, UploadWhileSendingChangesNothing)
{
    make ({ 9, 9, 9, 9, 9, 9 }, true);
    protocol->Upload();
    ASSERT_TRUE (runUntilSent (2));

    protocol->Upload();
    EXPECT_TRUE (protocol->isThreadRunning());
    EXPECT_GT (protocol->getFraction(), 0.0);

    ASSERT_TRUE (runToEnd());
    EXPECT_EQ (transport.concatenated(), bytes) << "no restart, no message twice";
    EXPECT_EQ (protocol->getFraction(), 1.0);
}

TEST_F (UploadEngine, UploadAfterTheLastSendChangesNothing)
{
    // The worker is held in the pause after its last message, when everything
    // has gone but the transfer has not ended yet.
    make ({ 9, 9 }, false, 1);
    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;

    timing->beforeSleep = [&]
    {
        if (transport.getCount() < 2)
            return;

        std::unique_lock<std::mutex> l (m);
        held = true;
        cv.notify_all();
        cv.wait_for (l, std::chrono::seconds (10), [&] { return release; });
    };

    ChangeCounter counter (*protocol);
    protocol->Upload();

    {
        std::unique_lock<std::mutex> l (m);
        ASSERT_TRUE (cv.wait_for (l, std::chrono::seconds (10), [&] { return held; }));
    }

    protocol->Upload();
    EXPECT_TRUE (protocol->isTransferRunning());
    EXPECT_EQ (protocol->getFraction(), 0.5) << "no reset";

    {
        std::lock_guard<std::mutex> l (m);
        release = true;
    }
    cv.notify_all();

    ASSERT_TRUE (runToEnd());
    EXPECT_EQ (transport.getCount(), 2u) << "no new transfer";
    EXPECT_EQ (protocol->getFraction(), 1.0);
    EXPECT_EQ (protocol->getProgress(), ProtocolBaseClass::Done);
    EXPECT_EQ (protocol->getProgressText(), "Update completed");
    EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::completed);
    EXPECT_GE (counter.count, 1);
}

TEST_F (UploadEngine, ExitRequestDuringAPauseLetsThePauseRunOut)
{

    make ({ 599, 599, 599 });
    protocol->Upload();
    ASSERT_TRUE (runUntilSent (1));
    protocol->signalThreadShouldExit();

    ASSERT_TRUE (runToEnd());
    const double stoppedAt = juce::Time::getMillisecondCounterHiRes();

    EXPECT_EQ (transport.getCount(), 1u);
    EXPECT_GE (stoppedAt - transport.getRecords()[0].hiResMs, 209.0 - 0.05) << "the pause ran out";
    EXPECT_EQ (protocol->getProgress(), 0.33) << "and the progress was updated";
    EXPECT_EQ (protocol->getFraction(), 1.0 / 3.0);
    EXPECT_EQ (protocol->getProgressText(), "Uploading firmware");
    EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::stopped);
}

// A stop lets the message being written go whole, then flushes the transport
// so that what went reaches the device before the transfer ends as stopped;
// an exit request, or a flush that stalls, leaves messages that the device may
// not have taken, and says so. A device that goes, or drops what it took,
// during the stop fails the transfer: the stop hides no failure.
TEST_F (UploadEngine, AStopFlushesWhatWentBeforeItEnds)
{
    using Outcome = ProtocolBaseClass::Outcome;
    const struct { const char* name; bool exitRequest; int flushResult; int flushes; bool pending; Outcome outcome; } cases[] = {
        { "stop",                       false, txSent,    1, false, Outcome::stopped },
        { "stop, the device stalls",    false, txStalled, 1, true,  Outcome::stopped },
        { "stop, the device goes",      false, txGone,    1, false, Outcome::failed },
        { "stop, the device drops",     false, txLost,    1, false, Outcome::failed },
        { "exit request",               true,  txSent,    0, true,  Outcome::stopped },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        transport.clear();
        transport.setFlushResult (c.flushResult);
        make ({ 599, 599, 599, 599 });
        protocol->Upload();
        ASSERT_TRUE (runUntilSent (1));

        if (c.exitRequest)
            protocol->signalThreadShouldExit();
        else
            protocol->stopAfterMessage();

        ASSERT_TRUE (runToEnd());
        EXPECT_EQ (protocol->getOutcome(), c.outcome);
        EXPECT_LT (transport.getCount(), 4u);
        EXPECT_EQ (transport.getFlushCount(), c.flushes);

        if (c.flushes > 0)
        {
            EXPECT_EQ (transport.getCountAtLastFlush(), transport.getCount()) << "after the last message sent";
        }

        EXPECT_EQ (protocol->endedWithMessagesPending(), c.pending);
        EXPECT_EQ (protocol->getMessagesSent(), transport.getCount());
    }
}

// Once the last message has gone (and the output has drained), a request to
// stop during its pause stops nothing: the transfer completed.
TEST_F (UploadEngine, ExitRequestDuringTheLastPauseStillCompletes)
{

    make ({ 9, 599 });
    protocol->Upload();
    ASSERT_TRUE (runUntilSent (2));
    protocol->signalThreadShouldExit();

    ASSERT_TRUE (runToEnd());
    EXPECT_EQ (transport.getFlushCount(), 1);
    EXPECT_EQ (protocol->getProgress(), ProtocolBaseClass::Done);
    EXPECT_EQ (protocol->getProgressText(), "Update completed");
    EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::completed);
}

TEST_F (UploadEngine, ExitRequestDuringAVeryLongPauseStillReturnsWithinTheStopBound)
{
    // 30,000 bytes are owed 10,010 ms: longer than the destructor waits.
    make ({ 30000, 9 });
    protocol->Upload();
    ASSERT_TRUE (runUntilSent (1));

    const double requestedAt = juce::Time::getMillisecondCounterHiRes();
    protocol.reset();   // signals, then waits at most 2000 ms
    const double took = juce::Time::getMillisecondCounterHiRes() - requestedAt;

    EXPECT_LT (took, 2000.0) << "the worker returned by itself";
    EXPECT_GE (took, 998.0) << "the pause ran on for a second after the request";
    EXPECT_EQ (transport.getCount(), 1u);
}

// The engine publishes its state only: however a transfer ends, it leaves the
// transport component as it found it and never asks the application to quit
// (the window does both, in the unattended mode).
TEST_F (UploadEngine, LeavesTheWindowAndTheApplicationAlone)
{
    TestApplication app;

    for (const bool enabled : { true, false })
    {
        SCOPED_TRACE (enabled);
        transport.setEnabled (enabled);
        transport.setHasOutput (true);

        make ({ 9, 9 }, true);
        protocol->Upload();
        ASSERT_TRUE (runToEnd());
        EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::completed);

        transport.setHasOutput (false);
        protocol->Upload();
        ASSERT_TRUE (runToEnd());
        EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::failed);

        EXPECT_TRUE (MessageLoop::flush());
        EXPECT_EQ (transport.isEnabled(), enabled);
        EXPECT_EQ (app.quitRequests.load(), 0);
    }
}

TEST_F (UploadEngine, NoOpenOutputFailsAtOnce)
{
    make ({ 9, 9, 9 }, true);
    transport.setHasOutput (false);
    protocol->Upload();
    ASSERT_TRUE (runToEnd());

    EXPECT_EQ (transport.getRefusedCount(), 1u) << "stops at the first refused message";
    EXPECT_TRUE (protocol->lastTransferFailed());
    EXPECT_TRUE (protocol->getProgressText().startsWith ("Update failed")) << protocol->getProgressText();
    EXPECT_EQ (protocol->getFraction(), 0.0);
}

// No worker thread to be had: the transfer fails at once and says why, so
// that nothing waits for a transfer that never runs; a later one can start.
TEST_F (UploadEngine, AWorkerThatCannotStartFailsTheTransferWithItsReason)
{
    make ({ 9, 9, 9 }, true);
    ChangeCounter counter (*protocol);
    timing->refuseWorker = true;
    protocol->Upload();

    EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::failed);
    EXPECT_FALSE (protocol->isThreadRunning());
    EXPECT_EQ (protocol->getProgressText(), ProtocolBaseClass::noWorkerText);
    ASSERT_TRUE (MessageLoop::flush());
    EXPECT_GE (counter.count, 1) << "the end is announced";
    EXPECT_EQ (transport.getCount(), 0u);

    timing->refuseWorker = false;
    protocol->Upload();
    ASSERT_TRUE (runToEnd());
    EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::completed);
    EXPECT_EQ (transport.concatenated(), bytes);
}

TEST_F (UploadEngine, OutputClosedMidwayFailsAndAnotherUploadCanFollow)
{
    make ({ 9, 9, 9, 9 }, true);
    transport.setOnTx ([this] (size_t i) { if (i == 1) transport.setHasOutput (false); });
    protocol->Upload();
    ASSERT_TRUE (runToEnd());

    EXPECT_EQ (transport.getCount(), 2u);
    EXPECT_TRUE (protocol->lastTransferFailed());
    EXPECT_TRUE (protocol->getProgressText().startsWith ("Update failed"));
    EXPECT_EQ (protocol->getFraction(), 0.5);

    transport.setOnTx ({});
    transport.setHasOutput (true);
    protocol->Upload();
    ASSERT_TRUE (runToEnd());

    EXPECT_FALSE (protocol->lastTransferFailed());
    EXPECT_EQ (protocol->getProgressText(), "Update completed");
    EXPECT_EQ (transport.getCount(), 6u);
}

TEST_F (UploadEngine, BrokenImagesSendNothing)
{
    const struct { const char* name; std::vector<uint8_t> raw; const char* mention; } cases[] = {
        { "empty",            {},                                            "empty" },
        { "byte between",     { 0xF0, 0x01, 0xF7, 0x00, 0xF0, 0xF7 },        "byte 3" },
        { "high data byte",   { 0xF0, 0x01, 0xF7, 0xF0, 0x90, 0xF7 },        "byte 4" },
        { "last message open", { 0xF0, 0x01, 0xF7, 0xF0, 0x01, 0x02 },       "byte 3" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeRaw (c.raw);
        protocol->Upload();
        ASSERT_TRUE (runToEnd());

        const auto text = protocol->getProgressText();
        EXPECT_TRUE (text.startsWith ("Update failed")) << text;
        EXPECT_TRUE (text.contains (c.mention)) << text;
        EXPECT_TRUE (protocol->lastTransferFailed());
        EXPECT_EQ (transport.getCount(), 0u);
        protocol.reset();
    }
}

TEST_F (UploadEngine, DeletingWhileSendingStopsTheWorker)
{
    make ({ 599, 599, 599, 599 });
    protocol->Upload();
    ASSERT_TRUE (runUntilSent (1));

    protocol.reset();   // the message loop does not run: the worker must give way

    const auto sent = transport.getCount();
    EXPECT_LT (sent, 4u);
    EXPECT_TRUE (MessageLoop::flush());
    EXPECT_EQ (transport.getCount(), sent);
}

//==============================================================================
TEST_F (UploadEngine, AFullReceiverGetsTheSameMessageAgainUntilItTakesIt)
{
    make ({ 9, 599, 9, 9 }, true);
    transport.setRefusals (1, 5, txBusy);

    protocol->Upload();
    ASSERT_TRUE (runToEnd());

    EXPECT_EQ (transport.getRefusedCount(), 5u);
    EXPECT_EQ (transport.concatenated(), bytes) << "each message once, whole, in order";
    EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::completed);
    // The pause after the refused message runs from the send that was taken.
    expectPaced (true);
}

// A receiver that refuses messages for a while: the bound counts from the last
// data it took, so a slow one that keeps taking is waited for however long it
// takes; one that takes nothing for a while is announced as waited for, with
// the bar where it was, and the status goes back once it takes the message;
// one that takes nothing for the whole bound fails the transfer.
TEST_F (UploadEngine, AReceiverIsWaitedForWhileItTakesDataAndForTheBoundWhenItTakesNone)
{
    // Each refusal is offered again after at least 5 ms.
    const struct { const char* name; int result; int times; int stallMs; bool completes; bool noticed; } cases[] = {
        { "slow: keeps taking for longer than the bound", txTaking, 120,     300,   true,  false },
        { "paused for a while, then takes the message",   txBusy,   40,      20000, true,  true },
        { "takes nothing for the whole bound",            txBusy,   1000000, 300,   false, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        make ({ 9, 9, 9, 9 }, true);
        timing->stallLimitMs = c.stallMs;
        timing->waitNoticeMs = 60;
        transport.setRefusals (1, c.times, c.result);

        std::atomic<bool> noticed { false };
        std::atomic<double> progressAtNotice { -1.0 };
        timing->beforeSleep = [&]
        {
            if (protocol->getProgressText() == BasicSysexProtocolClass::waitingText && ! noticed.exchange (true))
                progressAtNotice = protocol->getProgress();
        };

        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        protocol->Upload();
        ASSERT_TRUE (runToEnd());
        const auto took = juce::Time::getMillisecondCounterHiRes() - t0;

        if (c.noticed)
        {
            EXPECT_TRUE (noticed.load()) << "the status says that the updater waits";
            EXPECT_EQ (progressAtNotice.load(), 0.25) << "the bar keeps its percentage";
        }

        if (c.completes)
        {
            EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::completed);
            EXPECT_EQ (protocol->getProgressText(), BasicSysexProtocolClass::completedText);
            EXPECT_EQ (transport.concatenated(), bytes);

            if (c.result == txTaking)
            {
                EXPECT_GE (took, 120 * 5.0) << "waited past the bound, as the receiver kept taking";
            }
        }
        else
        {
            EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::failed);
            EXPECT_EQ (protocol->getProgressText(), BasicSysexProtocolClass::stalledText);
            EXPECT_GE (took, c.stallMs * 1.0);
            EXPECT_EQ (transport.getCount(), 1u);
        }

        protocol.reset();
        transport.clear();
    }
}

TEST_F (UploadEngine, TransportFailuresEndTheTransferWithTheirOwnText)
{
    const struct { const char* name; int result; int times; const char* text; double minMs; } cases[] = {
        { "device gone",       txGone,     1,       BasicSysexProtocolClass::outputGoneText, 0.0 },
        { "receiver stalled",  txBusy,     1000000, BasicSysexProtocolClass::stalledText,
                                                                        (double) BasicSysexProtocolClass::stallLimitMs },
        { "output closed",     txNoOutput, 1,       BasicSysexProtocolClass::noOutputText,   0.0 },
        { "receiver lost data", txLost,    1,       BasicSysexProtocolClass::lostText,       0.0 },
        { "device stopped mid-message", txStalled, 1, BasicSysexProtocolClass::stalledText,  0.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        transport.setRefusals (2, c.times, c.result);
        make ({ 9, 9, 9, 9 }, true);
        protocol->Upload();
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return transport.getRefusedCount() > 0; }));
        const double firstRefusal = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (runToEnd());
        const double failedAfter = juce::Time::getMillisecondCounterHiRes() - firstRefusal;

        EXPECT_EQ (transport.getCount(), 2u);
        EXPECT_EQ (protocol->getProgressText(), c.text);
        EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::failed);
        EXPECT_EQ (protocol->getFraction(), 0.5);
        EXPECT_GE (failedAfter + 10.0, c.minMs);

        // A terminal reads the same failure with what to do there: never
        // the window's "select it" or a bare "retry".
        const auto onTerminal = protocol->getFailureTextForTerminal();
        EXPECT_TRUE (onTerminal.startsWith (juce::String (c.text).upToLastOccurrenceOf (".", false, false)
                                                                 .upToLastOccurrenceOf (".", true, false)))
            << onTerminal;
        EXPECT_TRUE (onTerminal.endsWith ("run the update again.") || onTerminal.endsWith ("Run the update again."))
            << onTerminal;
        EXPECT_FALSE (onTerminal.containsIgnoreCase ("select") || onTerminal.containsIgnoreCase ("retry")) << onTerminal;

        protocol.reset();
        transport.clear();
    }
}

// "Completed" means the last byte has left the computer: the transport is
// flushed once, after the last message, before the transfer completes; a
// flush that fails fails the transfer, which then never reads 100 %.
TEST_F (UploadEngine, CompletesOnlyOnceTheTransportIsFlushedAfterTheLastMessage)
{
    const struct { const char* name; int flushResult; const char* text; } cases[] = {
        { "flushed",             txSent,    BasicSysexProtocolClass::completedText },
        { "device stopped",      txStalled, BasicSysexProtocolClass::stalledText },
        { "device went away",    txGone,    BasicSysexProtocolClass::outputGoneText },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        transport.setFlushResult (c.flushResult);

        make ({ 9, 599, 9 }, true);
        protocol->Upload();
        ASSERT_TRUE (runToEnd());

        const bool flushed = c.flushResult == txSent;
        EXPECT_EQ (transport.getFlushCount(), 1);
        EXPECT_EQ (transport.getCountAtLastFlush(), 3u) << "after the last message, not before";
        EXPECT_EQ (protocol->getProgressText(), c.text);
        EXPECT_EQ (protocol->getOutcome(), flushed ? ProtocolBaseClass::Outcome::completed
                                                   : ProtocolBaseClass::Outcome::failed);
        EXPECT_EQ (protocol->getProgress() == BasicSysexProtocolClass::Done, flushed);
        EXPECT_EQ (protocol->getFailureTextForTerminal().isEmpty(), flushed);
        EXPECT_EQ (protocol->getFraction() == 1.0, flushed);

        protocol.reset();
        transport.clear();
    }
}

TEST_F (UploadEngine, ExitRequestWhileTheReceiverIsFullEndsPromptly)
{
    make ({ 9, 9, 9 }, true);
    transport.setRefusals (1, 1000000, txBusy);
    protocol->Upload();
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return transport.getRefusedCount() > 0; }));

    const double requestedAt = juce::Time::getMillisecondCounterHiRes();
    protocol->signalThreadShouldExit();
    ASSERT_TRUE (runToEnd());

    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - requestedAt, (double) BasicSysexProtocolClass::stallLimitMs);
    EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::stopped);
    EXPECT_EQ (protocol->getProgressText(), "Uploading firmware");
    EXPECT_EQ (transport.getCount(), 1u);
}

TEST_F (UploadEngine, EveryEndOfATransferIsAnnouncedEvenWhenNothingChanged)
{
    // A damaged image fails twice with the same text and the progress at 0:
    // the second failure changes no value, and must still be heard.
    makeRaw ({ 0xF0, 0x01, 0x02 });
    ChangeCounter counter (*protocol);

    for (int press = 1; press <= 2; ++press)
    {
        SCOPED_TRACE (press);
        const int before = counter.count;
        protocol->Upload();
        ASSERT_TRUE (runToEnd());

        EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::failed);
        EXPECT_GT (counter.count, before);
    }
}
