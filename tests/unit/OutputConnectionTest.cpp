/*
 * Runs an OutputConnection against a fake device layer and checks what its callers get back from
 * open, send, drain and close. Each test starts with outputs A, B and C present and none open,
 * opens one by the identifier looked up from its name, then may make the fake refuse, vanish,
 * restart or hang. Results are checked on both sides: what the connection returns, and the
 * messages, log and counts the fake kept. One test sends on a second thread, because it needs a
 * close to arrive while a send is still in progress.
 */
#include "support/FakeMidiDeviceLayer.h"
#include "support/MemoryImage.h"
#include "transfer/OutputConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    using Bytes = std::vector<uint8_t>;

    Bytes sysex (size_t length, int first = 0)
    {
        return MemoryImage::makeMessage (length, first);
    }

    class Connection : public ::testing::Test
    {
    protected:
        Connection()
        {
            devices.setOutputs ({ "A", "B", "C" });
        }

        // Gives an empty string for a name that is not listed. Opening an empty identifier also
        // answers OpenFailure::none, so a misspelt name would pass the check on open and show up
        // only at a later step.
        juce::String identifierOf (const juce::String& name)
        {
            for (auto& d : devices.getOutputs())
                if (d.name == name)
                    return d.identifier;

            return {};
        }

        FakeMidiDeviceLayer devices;            // outlives the connection
        OutputConnection connection { devices };
    };
}

TEST_F (Connection, SendsTheBytesUnchangedAsOneMessage)
{
    EXPECT_EQ (connection.send (sysex (9).data(), 9), txNoOutput) << "never opened";

    ASSERT_EQ (connection.open (identifierOf ("B")), MidiDeviceLayer::OpenFailure::none);
    EXPECT_TRUE (connection.isOpen());
    EXPECT_EQ (connection.getOpenIdentifier(), identifierOf ("B"));

    const Bytes cases[] = {
        { 0xF0, 0xF7 },
        { 0xF0, 0x7D, 0x00, 0x7F, 0x01, 0xF7 },
        sysex (599, 5),
        sysex (5000, 9),
        { 0x90, 0x3C, 0x7F },
    };

    size_t sentSoFar = 0;

    for (auto& bytes : cases)
    {
        SCOPED_TRACE (juce::String ((int) bytes.size()) + " bytes");

        EXPECT_EQ (connection.send (bytes.data(), bytes.size()), txSent);

        const auto sent = devices.getSent ("B");
        // The count goes up before the comparison, so the first case expects 1 and the fifth 5. It
        // has to be an ASSERT: back() on an empty vector is undefined.
        ASSERT_EQ (sent.size(), ++sentSoFar) << "one message per send";
        EXPECT_EQ (sent.back(), bytes);
    }

    // An empty message sends nothing, but the output is open.
    EXPECT_EQ (connection.send (cases[0].data(), 0), txSent);
    EXPECT_EQ (devices.getSentCount(), sentSoFar);

    connection.close();
    EXPECT_FALSE (connection.isOpen());
    EXPECT_TRUE (connection.getOpenIdentifier().isEmpty());
    EXPECT_EQ (connection.send (cases[0].data(), 2), txNoOutput) << "closed";
    EXPECT_FALSE (devices.isOutputOpen ("B"));
}

TEST_F (Connection, OpeningAnotherClosesTheFirstAndReportsARefusal)
{
    ASSERT_EQ (connection.open (identifierOf ("A")), MidiDeviceLayer::OpenFailure::none);
    ASSERT_EQ (connection.open (identifierOf ("C")), MidiDeviceLayer::OpenFailure::none);
    // The whole log is compared, so A must be closed before C is opened, and nothing else may be
    // opened or closed on the way.
    EXPECT_EQ (devices.getLog(), juce::StringArray ({ "open A", "close A", "open C" }));

    devices.setOutputInUse ("B", true);
    EXPECT_EQ (connection.open (identifierOf ("B")), MidiDeviceLayer::OpenFailure::inUse);
    // The refusal leaves nothing open: the connection does not go back to C.
    EXPECT_FALSE (connection.isOpen());
    EXPECT_FALSE (devices.isOutputOpen ("C")) << "closed before the refused open";

    EXPECT_EQ (connection.open ({}), MidiDeviceLayer::OpenFailure::none) << "nothing asked for, nothing refused";
    EXPECT_FALSE (connection.isOpen());
}

TEST_F (Connection, ReportsABusyReceiverAndAGoneDevice)
{
    std::atomic<int> goneReports { 0 };
    connection.onGone = [&] { ++goneReports; };
    ASSERT_EQ (connection.open (identifierOf ("B")), MidiDeviceLayer::OpenFailure::none);
    const Bytes m = sysex (20, 3);

    // Three sends are refused and the fourth is taken, with no wait or reopening between them.
    devices.setBusy ("B", 3);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (connection.send (m.data(), m.size()), txBusy) << "refusal " << i;

    EXPECT_TRUE (devices.getSent ("B").empty()) << "nothing of a refused message went";
    EXPECT_EQ (connection.send (m.data(), m.size()), txSent) << "the same message, once it is taken";
    EXPECT_EQ (devices.getSent ("B"), std::vector<Bytes> ({ m }));
    EXPECT_EQ (devices.getBusyRefusals(), 3);
    EXPECT_FALSE (connection.hasGone());
    EXPECT_EQ (goneReports.load(), 0);

    devices.removeOutput ("B");
    EXPECT_EQ (connection.send (m.data(), m.size()), txGone);
    EXPECT_EQ (devices.getSent ("B").size(), 1u);
    // Read straight after the send, without waiting, so the report must have been made by the time
    // send returns, and once only.
    EXPECT_EQ (goneReports.load(), 1);
    EXPECT_TRUE (connection.hasGone());

    connection.close();
    EXPECT_FALSE (connection.hasGone()) << "nothing open, nothing gone";
}

// A device that restarts keeps its name and identifier; the output opened on
// the old one is of no more use all the same.
TEST_F (Connection, AnOutputWhoseDeviceRestartedHasGone)
{
    ASSERT_EQ (connection.open (identifierOf ("B")), MidiDeviceLayer::OpenFailure::none);
    devices.replugOutput ("B", false);
    // Known without a send or drain having failed first.
    EXPECT_TRUE (connection.hasGone());

    ASSERT_EQ (connection.open (identifierOf ("B")), MidiDeviceLayer::OpenFailure::none);
    EXPECT_FALSE (connection.hasGone()) << "the device that is there now";
    EXPECT_EQ (connection.send (sysex (9).data(), 9), txSent);
}

TEST_F (Connection, DrainWaitsForTheOpenOutputAndReportsWhatBecameOfIt)
{
    const std::chrono::milliseconds bound (txStallLimitMs);
    EXPECT_EQ (connection.drain (bound), txNoOutput);

    ASSERT_EQ (connection.open (identifierOf ("B")), MidiDeviceLayer::OpenFailure::none);
    EXPECT_EQ (connection.drain (bound), txSent);
    devices.setDrainResult ("B", txStalled);
    EXPECT_EQ (connection.drain (bound), txStalled);
    // Two, not three: the drain before the open never reached the device.
    EXPECT_EQ (devices.getDrainCount ("B"), 2);

    devices.replugOutput ("B");
    EXPECT_EQ (connection.drain (bound), txGone);
}

// A close never waits behind a device that stopped in the middle of a
// message: the send in progress gives up, reports no output, and the closing
// thread gets the output within moments (not after the device's bound).
TEST_F (Connection, ACloseNeverWaitsBehindASendThatNeverFinishes)
{
    ASSERT_EQ (connection.open (identifierOf ("B")), MidiDeviceLayer::OpenFailure::none);
    devices.setNeverFinishes ("B", true);

    std::atomic<int> result { 1 };
    std::thread worker ([&]
    {
        const Bytes m = sysex (599);
        result = connection.send (m.data(), m.size());
    });

    // Closing before the send is inside the device would give txNoOutput just as well, and the
    // test would pass without a blocked send to interrupt.
    ASSERT_TRUE (devices.waitForHangingSend ("B", 10000));
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    connection.close();
    const auto took = juce::Time::getMillisecondCounterHiRes() - t0;
    // Joined after the close, as it is the close that makes the hanging send return, and before
    // result is read, so that it holds send's own answer.
    worker.join();

    EXPECT_LT (took, 2000.0) << "far below the fake device's own 30 s";
    EXPECT_EQ (result.load(), txNoOutput);
    EXPECT_FALSE (devices.isOutputOpen ("B"));
    EXPECT_EQ (devices.getCutSends(), 0) << "closed once the send had returned";
    EXPECT_TRUE (devices.getSent ("B").empty());
}
