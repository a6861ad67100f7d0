#include "support/MemoryImage.h"
#include "support/MessageLoop.h"
#include "support/ProbeTiming.h"
#include "support/RecordingTransport.h"
#include "transfer/BasicSysexProtocolClass.h"

#include <gtest/gtest.h>


namespace
{
    /** Keeps the message thread busy: every millisecond, about half a
        millisecond of work. Message thread only. */
    struct Churn : juce::Timer
    {
        Churn()            { startTimer (1); }
        ~Churn() override  { stopTimer(); }

        void timerCallback() override
        {
            const double until = juce::Time::getMillisecondCounterHiRes() + 0.5;
            while (juce::Time::getMillisecondCounterHiRes() < until) {}
            ++rounds;
        }

        int rounds = 0;
    };
}

// The worker posts to the message thread and never waits for it: thousands of
// back-to-back transfers with no pauses, while the message thread is busy,
// all complete, whole, with nothing left waiting.
TEST (UploadSoak, ThousandsOfZeroPauseTransfersWhileTheMessageThreadIsBusy)
{
    constexpr int transfers = 3000;

    RecordingTransport transport;
    const auto bytes = MemoryImage::makeMessages ({ 5, 7, 5 });
    MemoryImage image (bytes);
    ProbeTiming noPauses (0);
    auto protocol = std::make_unique<BasicSysexProtocolClass> (&transport, &image, &noPauses);

    Churn churn;

    for (int i = 0; i < transfers; ++i)
    {
        protocol->Upload();
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return ! protocol->isTransferRunning(); }, 10000))
            << "transfer " << i << " did not end";
        ASSERT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::completed) << "transfer " << i;
    }

    protocol.reset();
    ASSERT_TRUE (MessageLoop::flush());

    EXPECT_EQ (transport.getCount(), 3u * transfers);
    EXPECT_GT (churn.rounds, 0);
}
