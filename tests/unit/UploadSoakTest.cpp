#include "support/MemoryImage.h"
#include "support/MessageLoop.h"
#include "support/ProbeTiming.h"
#include "support/RecordingTransport.h"
#include "transfer/BasicSysexProtocolClass.h"

#include <gtest/gtest.h>

#include <iostream>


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

// The worker posts to the message thread and never waits for it: back-to-back
// transfers with no pauses, while the message thread is busy, all complete,
// whole, with nothing left waiting. Bounded by what it checks, not by one
// machine's speed: 3,000 transfers or 10 s, whichever comes first, but never
// fewer than 300 (each hands over to the message thread several times); the
// count made is printed.
TEST (UploadSoak, ThousandsOfZeroPauseTransfersWhileTheMessageThreadIsBusy)
{
    constexpr int mostTransfers = 3000, fewestTransfers = 300;
    constexpr double budgetMs = 10000.0;

    RecordingTransport transport;
    const auto bytes = MemoryImage::makeMessages ({ 5, 7, 5 });
    MemoryImage image (bytes);
    ProbeTiming noPauses (0);
    auto protocol = std::make_unique<BasicSysexProtocolClass> (&transport, &image, &noPauses);

    Churn churn;

    const auto start = juce::Time::getMillisecondCounterHiRes();
    int transfers = 0;

    for (; transfers < mostTransfers
           && (transfers < fewestTransfers || juce::Time::getMillisecondCounterHiRes() - start < budgetMs);
         ++transfers)
    {
        const int i = transfers;
        protocol->Upload();
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return ! protocol->isTransferRunning(); }, 10000))
            << "transfer " << i << " did not end";
        ASSERT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::completed) << "transfer " << i;
    }

    protocol.reset();
    ASSERT_TRUE (MessageLoop::flush());

    EXPECT_EQ (transport.getCount(), 3u * static_cast<size_t> (transfers));
    EXPECT_GT (churn.rounds, 0);
    std::cout << "[ SOAK     ] " << transfers << " transfers in "
              << (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0 << " s" << std::endl;
}
