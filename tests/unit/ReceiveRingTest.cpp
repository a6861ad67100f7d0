#include "transfer/ReceiveRing.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    using Bytes = std::vector<uint8_t>;

    /** `count` bytes counting up from `first`, as a stream of messages would bring them. */
    Bytes stream (size_t count, int first = 0)
    {
        Bytes b;

        for (size_t i = 0; i < count; ++i)
            b.push_back (static_cast<uint8_t> ((first + static_cast<int> (i)) & 0xFF));

        return b;
    }

    /** Writes the bytes in pieces of up to 10, as messages arrive. */
    void writeInPieces (ReceiveRing& ring, const Bytes& bytes)
    {
        for (size_t at = 0; at < bytes.size(); at += 10)
            ring.write (bytes.data() + at, static_cast<int> (std::min<size_t> (10, bytes.size() - at)));
    }

    /** Reads whatever the ring gives, with a buffer of `chunk` bytes, until it gives 0. */
    Bytes drain (ReceiveRing& ring, size_t chunk = 1000)
    {
        Bytes all, buffer (chunk);

        while (auto n = ring.read (buffer.data(), chunk))
            all.insert (all.end(), buffer.begin(), buffer.begin() + static_cast<long> (n));

        return all;
    }
}

TEST (ReceiveRing, ReadsInArrivalOrderInPiecesAcrossTheEnd)
{
    ReceiveRing ring;
    Bytes buffer (8, 0xAA);

    EXPECT_EQ (ring.read (buffer.data(), 0), 0u);
    EXPECT_EQ (ring.read (nullptr, 8), 0u);
    EXPECT_EQ (ring.read (buffer.data(), 8), 0u) << "empty";

    // Several laps of the ring, read in pieces of 7 bytes.
    for (int lap = 0; lap < 3; ++lap)
    {
        SCOPED_TRACE (lap);
        const auto bytes = stream (200, lap * 13);
        writeInPieces (ring, bytes);
        EXPECT_EQ (drain (ring, 7), bytes);
    }

    EXPECT_EQ (ring.getOverflowCount(), 0u);
}

TEST (ReceiveRing, FullRingDropsTheNewestBytesAndCountsThem)
{
    const struct
    {
        size_t received, readable;
        uint64_t dropped;
    } cases[] = {
        { 254, 254, 0 },
        { 255, 255, 0 },
        { 256, 255, 1 },
        { 300, 255, 45 },
        { 1000, 255, 745 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.received) + " bytes received, none read");
        ReceiveRing ring;
        const auto bytes = stream (c.received);
        writeInPieces (ring, bytes);

        EXPECT_EQ (drain (ring), Bytes (bytes.begin(), bytes.begin() + static_cast<long> (c.readable)))
            << "the bytes that fitted, oldest first";
        EXPECT_EQ (ring.getOverflowCount(), c.dropped);

        // Once read, the ring takes bytes again.
        const auto more = stream (20, 40);
        writeInPieces (ring, more);
        EXPECT_EQ (drain (ring), more);
        EXPECT_EQ (ring.getOverflowCount(), c.dropped);
    }
}

TEST (ReceiveRing, AWriterThreadAndAReaderThread)
{
    // Paced: the writer waits until a message fits, so nothing may be lost.
    // Flooding: the writer never waits; what is read is what was sent, less the
    // bytes counted as dropped, in order.
    for (const bool paced : { true, false })
    {
        SCOPED_TRACE (paced ? "paced" : "flooding");
        ReceiveRing ring;

        std::vector<Bytes> messages;
        Bytes sent;

        for (int i = 0; sent.size() < 40000; ++i)
        {
            messages.push_back (stream (2 + static_cast<size_t> (i * 7) % 40, i));
            sent.insert (sent.end(), messages.back().begin(), messages.back().end());
        }

        std::atomic<bool> writerDone { false };
        std::atomic<size_t> readSoFar { 0 };
        Bytes received;     // the reader's alone until it is joined

        std::thread reader ([&]
        {
            uint8_t buffer[37];
            const auto deadline = juce::Time::getMillisecondCounterHiRes() + 60000;

            for (;;)
            {
                const bool last = writerDone.load();    // read before the final drain
                const auto n = ring.read (buffer, sizeof (buffer));
                received.insert (received.end(), buffer, buffer + n);
                readSoFar.store (received.size());

                if ((last && n == 0) || juce::Time::getMillisecondCounterHiRes() > deadline)
                    return;

                if (n == 0)
                    std::this_thread::yield();
            }
        });

        size_t written = 0;
        bool fitted = true;

        for (auto& m : messages)
        {
            if (paced)
            {
                const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000;

                while (written - readSoFar.load() + m.size() > ReceiveRing::size - 1 && fitted)
                {
                    fitted = juce::Time::getMillisecondCounterHiRes() < deadline;
                    std::this_thread::yield();
                }
            }

            ring.write (m.data(), static_cast<int> (m.size()));
            written += m.size();
        }

        writerDone.store (true);
        reader.join();
        ASSERT_TRUE (fitted) << "the reader stopped reading";

        if (paced)
        {
            EXPECT_EQ (received, sent);
            EXPECT_EQ (ring.getOverflowCount(), 0u);
        }
        else
        {
            EXPECT_EQ (received.size() + ring.getOverflowCount(), sent.size());

            // In order: what was read is a subsequence of what was sent.
            size_t matched = 0;

            for (size_t i = 0; i < sent.size() && matched < received.size(); ++i)
                if (sent[i] == received[matched])
                    ++matched;

            EXPECT_EQ (matched, received.size());
        }
    }
}
