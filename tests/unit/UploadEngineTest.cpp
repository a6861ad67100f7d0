#include "support/ChangeCounter.h"
#include "firmware/FirmwareImageCheck.h"
#include "support/MemoryImage.h"
#include "support/MessageLoop.h"
#include "support/RecordingTransport.h"
#include "support/TestApplication.h"
#include "transfer/BasicSysexProtocolClass.h"
#include "ui/AutoUpdate.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    /** The engine with its two test seams open: sleeps are counted (against the
        number of messages sent so far), and pauses can be switched off. */
    class ProbedProtocol : public BasicSysexProtocolClass
    {
    public:
        /** pauseMs < 0: the engine's own pauses; otherwise this pause after every message. */
        ProbedProtocol (RecordingTransport* t, FirmwareBaseClass* f, int pauseMs = -1)
            : BasicSysexProtocolClass (t, f), transport (*t), fixedPause (pauseMs) {}

        // The worker calls the overrides below: it must be gone before this
        // part of the object is.
        ~ProbedProtocol() override { stopThread (2000); }

        std::vector<int> sleepsAfterMessage() const
        {
            const juce::ScopedLock sl (lock);
            return sleeps;
        }

    protected:
        void pauseSleep (int ms) override
        {
            {
                const juce::ScopedLock sl (lock);
                const auto n = transport.getCount();
                if (sleeps.size() < n)
                    sleeps.resize (n, 0);
                if (n > 0)
                    ++sleeps[n - 1];
            }

            BasicSysexProtocolClass::pauseSleep (ms);
        }

        uint32_t pauseFor (unsigned long length) override
        {
            return fixedPause < 0 ? BasicSysexProtocolClass::pauseFor (length) : (uint32_t) fixedPause;
        }

    private:
        RecordingTransport& transport;
        const int fixedPause;
        juce::CriticalSection lock;
        std::vector<int> sleeps;
    };

    class UploadEngine : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            protocol.reset();   // stops the worker before the transport and image go
            autoupdate = false;
        }

        void make (const std::vector<size_t>& lengths, bool fullSpeed = false, int pauseMs = -1)
        {
            bytes = MemoryImage::makeMessages (lengths);
            image = std::make_unique<MemoryImage> (bytes);
            image->setFullSpeed (fullSpeed ? 1 : 0);
            protocol = std::make_unique<ProbedProtocol> (&transport, image.get(), pauseMs);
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
            protocol = std::make_unique<ProbedProtocol> (&transport, image.get());
        }

        bool runToEnd (int timeoutMs = 20000)
        {
            return MessageLoop::runUntil ([this] { return ! protocol->isThreadRunning(); }, timeoutMs)
                && MessageLoop::flush();
        }

        /** Each gap between two sends is at least the pause of the first one.
            Both times come from the integer millisecond counter, read on entry
            to Tx, which may tick once between the engine's start mark and the
            record: hence one millisecond of slack per gap, and none over the whole. */
        void expectPaced (bool fullSpeed)
        {
            const auto recs = transport.getRecords();
            ASSERT_GE (recs.size(), 2u);

            uint32_t owed = 0;

            for (size_t i = 0; i + 1 < recs.size(); ++i)
            {
                const auto pause = BasicSysexProtocolClass::pauseAfter (recs[i].bytes.size(), fullSpeed);
                const auto gap = recs[i + 1].counterMs - recs[i].counterMs;
                EXPECT_GE (gap + 1, pause) << "after message " << i << " of " << recs[i].bytes.size() << " bytes";
                owed += pause;
            }

            EXPECT_GE (recs.back().counterMs - recs.front().counterMs + 1, owed);
        }

        RecordingTransport transport;
        std::vector<uint8_t> bytes;
        std::unique_ptr<MemoryImage> image;
        std::unique_ptr<ProbedProtocol> protocol;
    };
}

//==============================================================================
TEST (Progress, RoundsToHundredthsWithHalvesToEven)
{
    const std::pair<double, double> table[] = {
        { 0.125, 0.12 }, { 0.375, 0.38 }, { 0.015, 0.02 }, { 0.005, 0.0 },
        { 0.995, 1.0 },  { 0.9951, 1.0 }, { 0.994, 0.99 }, { 0.5, 0.5 },
        { 0.0, 0.0 },    { 1.0, 1.0 },
    };

    for (auto [in, out] : table)
    {
        ProgressClass p;
        p.setProgress (in);
        EXPECT_EQ (p.getProgress(), out) << "setProgress(" << in << ")";
    }
}

TEST (Progress, OnlyAChangeSendsAChangeMessage)
{
    ProgressClass p;
    ChangeCounter counter (p);

    p.setProgress (0.001);          // rounds to the stored 0
    p.setProgressText ("");         // equal to the stored text
    ASSERT_TRUE (MessageLoop::flush());
    EXPECT_EQ (counter.count, 0);

    p.setProgress (0.5);
    ASSERT_TRUE (MessageLoop::flush());
    EXPECT_EQ (counter.count, 1);

    p.setProgress (0.504);
    p.setProgressText ("Busy");
    ASSERT_TRUE (MessageLoop::flush());
    EXPECT_EQ (counter.count, 2);
    EXPECT_EQ (p.getProgress(), 0.5);
    EXPECT_EQ (p.getProgressText(), "Busy");

    p.setProgressText ("Busy");
    ASSERT_TRUE (MessageLoop::flush());
    EXPECT_EQ (counter.count, 2);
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
    EXPECT_TRUE (transport.isEnabled());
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
    make ({ 599, 9 });
    transport.setSlowTx (0, 260);   // longer than the 209 ms owed

    protocol->Upload();
    ASSERT_TRUE (runToEnd());

    const auto sleeps = protocol->sleepsAfterMessage();
    ASSERT_GE (sleeps.size(), 2u);
    EXPECT_EQ (sleeps[0], 0) << "the slow send used up the whole pause";
    EXPECT_GT (sleeps[1], 0);
}

TEST_F (UploadEngine, BuiltInShapeReachesDoneThreeMessagesBeforeTheEnd)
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
    EXPECT_LT (progressAtTx[491], ProtocolBaseClass::Done) << "after message 491";
    EXPECT_EQ (progressAtTx[492], ProtocolBaseClass::Done) << "after message 492";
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

TEST_F (UploadEngine, UploadWhileCompletingResetsAndStartsNothing)
{
    // The rounded progress is 1 after the first message already, so the last
    // pass needs the message-thread lock only at its start.
    make ({ 1000, 2 }, false, 200);
    protocol->Upload();

    // The message loop stops running once the last message is out, so the
    // worker then waits in its completion steps for the message-thread lock.
    ASSERT_TRUE (runUntilSent (2));
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 5000;
    while (protocol->getProgressText() != "Update completed" && juce::Time::getMillisecondCounterHiRes() < deadline)
        juce::Thread::yield();

    ASSERT_EQ (protocol->getProgressText(), "Update completed");
    ASSERT_TRUE (protocol->isThreadRunning());
    ASSERT_EQ (protocol->getFraction(), 1.0);

    protocol->Upload();
    EXPECT_EQ (protocol->getFraction(), 0.0);
    EXPECT_EQ (protocol->getProgress(), 0.0);

    ASSERT_TRUE (runToEnd());
    EXPECT_EQ (transport.getCount(), 2u) << "no new transfer";
    EXPECT_EQ (protocol->getFraction(), 0.0);
    EXPECT_TRUE (transport.isEnabled());
}

TEST_F (UploadEngine, ExitRequestDuringAPauseLetsThePauseRunOut)
{
    autoupdate = true;
    TestApplication app;

    make ({ 599, 599, 599 });
    protocol->Upload();
    ASSERT_TRUE (runUntilSent (1));
    protocol->signalThreadShouldExit();

    ASSERT_TRUE (runToEnd());
    const double stoppedAt = juce::Time::getMillisecondCounterHiRes();

    EXPECT_EQ (transport.getCount(), 1u);
    EXPECT_GE (stoppedAt - transport.getRecords()[0].hiResMs, 208.0) << "the pause ran out";
    EXPECT_EQ (protocol->getProgress(), 0.33) << "and the progress was updated";
    EXPECT_EQ (protocol->getFraction(), 1.0 / 3.0);
    EXPECT_EQ (protocol->getProgressText(), "Uploading firmware");
    EXPECT_FALSE (transport.isEnabled());
    EXPECT_EQ (app.quitRequests.load(), 0);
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

TEST_F (UploadEngine, QuitRequestOnlyAfterACompletedUnattendedTransfer)
{
    TestApplication app;

    make ({ 9, 9 }, true);
    protocol->Upload();
    ASSERT_TRUE (runToEnd());
    EXPECT_EQ (app.quitRequests.load(), 0) << "not in the interactive mode";

    autoupdate = true;
    protocol->Upload();
    ASSERT_TRUE (runToEnd());
    EXPECT_EQ (app.quitRequests.load(), 1);
    EXPECT_EQ (transport.getCount(), 4u);
}

TEST_F (UploadEngine, NoOpenOutputFailsAtOnce)
{
    autoupdate = true;
    TestApplication app;

    make ({ 9, 9, 9 }, true);
    transport.setHasOutput (false);
    protocol->Upload();
    ASSERT_TRUE (runToEnd());

    EXPECT_EQ (transport.getRefusedCount(), 1u) << "stops at the first refused message";
    EXPECT_TRUE (protocol->lastTransferFailed());
    EXPECT_TRUE (protocol->getProgressText().startsWith ("Update failed")) << protocol->getProgressText();
    EXPECT_TRUE (transport.isEnabled());
    EXPECT_EQ (protocol->getFraction(), 0.0);
    EXPECT_EQ (app.quitRequests.load(), 0);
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
    EXPECT_TRUE (transport.isEnabled());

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
        EXPECT_TRUE (transport.isEnabled());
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
