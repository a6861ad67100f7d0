#include "support/FakeRawMidiPort.h"
#include "devices/RawMidiOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
    using namespace std::chrono_literals;

    constexpr long bufferSize = 64;
    constexpr auto bound = 60ms;

    /** F0, length - 2 data bytes counting up from seed, F7. */
    juce::MidiMessage sysex (int length, int seed = 0)
    {
        std::vector<uint8_t> bytes { 0xF0 };

        for (int i = 0; i < length - 2; ++i)
            bytes.push_back (static_cast<uint8_t> ((seed + i) & 0x7F));

        bytes.push_back (0xF7);
        return juce::MidiMessage (bytes.data(), static_cast<int> (bytes.size()));
    }

    std::vector<uint8_t> bytesOf (const juce::MidiMessage& m)
    {
        return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
    }

    /** A raw output on a fake port that the test keeps a pointer to. */
    struct RawOutputFixture : ::testing::Test
    {
        FakeRawMidiPort* port = new FakeRawMidiPort (bufferSize);     // owned by output
        RawMidiOutput output { std::unique_ptr<RawMidiPort> (port), bound };

        /** Fills the buffer with a message of n bytes the device does not take yet. */
        void occupy (int n) { ASSERT_EQ (output.sendMessageNow (sysex (n, 99)), txSent); }
    };
}

// A message that fits the buffer goes whole or not at all: with room for less
// than all of it, nothing of it is written and the caller may offer it again.
TEST_F (RawOutputFixture, AMessageThatFitsIsWrittenOnlyWhenAllOfItHasRoom)
{
    struct Case { int pending; int length; TxResult expected; };

    for (const auto c : { Case { 0, 10, txSent }, Case { 54, 10, txSent },     // exactly room
                          Case { 55, 10, txBusy }, Case { 0, 64, txSent },     // the whole buffer
                          Case { 10, 64, txBusy }, Case { 60, 2, txSent } })
    {
        SCOPED_TRACE (juce::String (c.pending) + " pending, " + juce::String (c.length) + " bytes");
        port->take (SIZE_MAX);

        if (c.pending > 0)
            occupy (c.pending);

        const auto before = port->getWritten().size();
        const auto message = sysex (c.length, c.length);
        EXPECT_EQ (output.sendMessageNow (message), c.expected);

        const auto written = port->getWritten();
        const std::vector<uint8_t> added (written.begin() + static_cast<std::ptrdiff_t> (before), written.end());
        EXPECT_EQ (added, c.expected == txSent ? bytesOf (message) : std::vector<uint8_t>());
    }
}

// Larger than the buffer: it waits for an empty buffer, then goes in parts as
// fast as the device takes them, whole and in order.
TEST_F (RawOutputFixture, AMessageLargerThanTheBufferGoesInPartsOnAnEmptyBuffer)
{
    const auto big = sysex (1000, 5);

    occupy (3);
    EXPECT_EQ (output.sendMessageNow (big), txBusy) << "not on a buffer that holds anything";
    port->take (SIZE_MAX);

    std::thread device ([this]
    {
        // The device takes a little at a time, as a slow one would.
        for (size_t got = 0; got < 1000;)
            if (const auto n = port->take (7); n > 0)
                got += n;
            else
                std::this_thread::yield();
    });

    EXPECT_EQ (output.sendMessageNow (big), txSent);
    device.join();

    const auto taken = port->getTaken();
    ASSERT_GE (taken.size(), 1003u);
    EXPECT_EQ (std::vector<uint8_t> (taken.end() - 1000, taken.end()), bytesOf (big));
}

// A refusal tells a slow device from a stopped one: the device took data since
// the last refusal (the buffer has more room), or it did not.
TEST_F (RawOutputFixture, ARefusalSaysWhetherTheDeviceTookDataSinceTheLastOne)
{
    occupy (60);
    const auto message = sysex (20, 7);

    EXPECT_EQ (output.sendMessageNow (message), txBusy) << "the first refusal";
    EXPECT_EQ (output.sendMessageNow (message), txBusy) << "nothing taken since";
    port->take (5);
    EXPECT_EQ (output.sendMessageNow (message), txTaking) << "5 bytes taken since";
    EXPECT_EQ (output.sendMessageNow (message), txBusy);
    port->take (11);
    EXPECT_EQ (output.sendMessageNow (message), txSent) << "room for all of it";
    EXPECT_EQ (output.sendMessageNow (message), txBusy) << "a new message's first refusal";
}

// A device that stops taking data part way through a large message: the send
// gives up once it has taken nothing for the bound, and not before.
TEST_F (RawOutputFixture, ALargeMessageToADeviceThatStopsEndsAsStalledAfterTheBound)
{
    port->keepTaking (300);
    const auto started = std::chrono::steady_clock::now();

    EXPECT_EQ (output.sendMessageNow (sysex (1000)), txStalled);
    EXPECT_GE (std::chrono::steady_clock::now() - started, bound);
    EXPECT_EQ (port->getWritten().size(), 300u + bufferSize);
    EXPECT_TRUE (output.isAlive()) << "stalled, not gone";
}

TEST_F (RawOutputFixture, DrainWaitsUntilTheDeviceHasTakenEverything)
{
    occupy (40);
    std::thread device ([this]
    {
        // A few bytes at a time, as the device's driver hands them on.
        while (port->getPending() > 0)
        {
            port->take (3);
            std::this_thread::yield();
        }
    });

    EXPECT_EQ (output.drain (bound), txSent);
    EXPECT_EQ (port->getPending(), 0u);
    EXPECT_EQ (port->getDriverDrains(), 1);
    device.join();
}

TEST_F (RawOutputFixture, DrainOfADeviceThatTakesNothingEndsAsStalledAfterTheBound)
{
    occupy (40);
    const auto started = std::chrono::steady_clock::now();

    EXPECT_EQ (output.drain (bound), txStalled);
    EXPECT_GE (std::chrono::steady_clock::now() - started, bound);
    EXPECT_EQ (port->getDriverDrains(), 0);
}

// Once the device has gone, everything says so, the wait for room included,
// and the output no longer counts as alive.
TEST_F (RawOutputFixture, AnUnpluggedDeviceIsGoneForEverySendDrainAndWait)
{
    EXPECT_TRUE (output.isAlive());
    occupy (60);

    EXPECT_EQ (output.sendMessageNow (sysex (500)), txBusy);    // (buffer not empty yet)
    port->unplug();

    EXPECT_FALSE (output.isAlive());
    EXPECT_EQ (output.sendMessageNow (sysex (10)), txGone);
    EXPECT_EQ (output.drain (bound), txGone);
}

TEST_F (RawOutputFixture, AnUnplugDuringALargeMessageEndsItAsGone)
{
    port->keepTaking (200);
    std::thread unplug ([this]
    {
        while (port->getTaken().size() < 200)
            std::this_thread::yield();

        port->unplug();
    });

    EXPECT_EQ (output.sendMessageNow (sysex (1000)), txGone);
    unplug.join();
    EXPECT_FALSE (output.isAlive());
}

// A send or drain waiting on a device that takes nothing gives up, long before
// its bound, once its waits are interrupted (the output is being closed) or
// its thread is asked to exit; and the buffer the device holds stays intact.
TEST (RawOutputInterrupted, WaitsEndAtAnInterruptOrAnExitRequest)
{
    struct Op : juce::Thread
    {
        Op (RawMidiOutput& o, bool d) : juce::Thread ("sender"), output (o), drain (d) {}

        void run() override
        {
            result = drain ? output.drain (30s) : output.sendMessageNow (sysex (1000));
            ended.signal();
        }

        RawMidiOutput& output;
        const bool drain;
        std::atomic<TxResult> result { txSent };
        juce::WaitableEvent ended;
    };

    for (const bool drain : { false, true })
        for (const bool byExitRequest : { false, true })
        {
            SCOPED_TRACE (juce::String (drain ? "drain" : "large send") + (byExitRequest ? ", exit request" : ", interrupt"));
            auto* port = new FakeRawMidiPort (bufferSize);
            RawMidiOutput output { std::unique_ptr<RawMidiPort> (port), 30s };

            if (drain)
            {
                ASSERT_EQ (output.sendMessageNow (sysex (40)), txSent);
            }

            Op op (output, drain);
            op.startThread();
            ASSERT_FALSE (op.ended.wait (50)) << "waiting on the device";

            const auto asked = std::chrono::steady_clock::now();

            if (byExitRequest)
                op.signalThreadShouldExit();
            else
                output.interruptWaits();

            ASSERT_TRUE (op.ended.wait (10000));
            const auto took = std::chrono::steady_clock::now() - asked;
            EXPECT_LT (took, 5s) << "the 30 s bound never came into it";
            EXPECT_EQ (op.result.load(), txStalled);
            EXPECT_EQ (port->getWritten().size(), drain ? 40u : (size_t) bufferSize);
            EXPECT_TRUE (op.stopThread (1000));
        }
}
