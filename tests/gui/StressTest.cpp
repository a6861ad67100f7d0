// Stress: many transfers stopped at random moments, the main window closed at
// random moments, thousands of output changes under a sending worker, and the
// receive ring flooded for seconds. Each test draws its moments from a seeded
// generator and prints the seed; VELTRAVA_STRESS_SEED=<seed> repeats a run.

#include "app/MainWindow.h"
#include "ui/CommandLineOptions.h"
#include "support/ComponentFinder.h"
#include "support/FakeMidiDeviceLayer.h"
#include "support/MemoryImage.h"
#include "support/MessageLoop.h"
#include "support/ModalBoxes.h"
#include "support/NumberedMessages.h"
#include "support/RecordingTransport.h"
#include "support/ScopedMidiDeviceLayer.h"
#include "support/TestApplication.h"
#include "transfer/BasicSysexProtocolClass.h"
#include "transfer/MidiInterfaceClass.h"
#include "ui/ContentComp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <thread>

namespace CF = ComponentFinder;

namespace
{
    using Bytes = std::vector<uint8_t>;

    /** The seed of this run: VELTRAVA_STRESS_SEED when set, a fresh one otherwise.
        Printed, and recorded in the test's XML output. */
    uint32_t seedFor (const char* testName)
    {
        uint32_t seed = 0;

        if (const char* fixed = std::getenv ("VELTRAVA_STRESS_SEED"))
            seed = static_cast<uint32_t> (std::strtoul (fixed, nullptr, 10));
        else
            seed = std::random_device() ();

        std::cout << "[ SEED     ] " << testName << ": " << seed
                  << " (VELTRAVA_STRESS_SEED=" << seed << " repeats this run)" << std::endl;
        ::testing::Test::RecordProperty ("seed", std::to_string (seed));
        return seed;
    }

    int uniform (std::mt19937& rng, int low, int high)
    {
        return std::uniform_int_distribution<int> (low, high) (rng);
    }

    double elapsedSince (double startMs)
    {
        return juce::Time::getMillisecondCounterHiRes() - startMs;
    }

    /** The messages of an image, each whole. */
    std::vector<Bytes> messagesOf (const Bytes& image)
    {
        std::vector<Bytes> messages;
        Bytes current;

        for (auto b : image)
        {
            current.push_back (b);

            if (b == 0xF7)
                messages.push_back (std::move (current)), current.clear();
        }

        return messages;
    }

    /** Runs the message loop for about ms milliseconds: a moment chosen at
        random, during which the worker goes on as it would. */
    void letTimePass (int ms)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + ms;

        do
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        while (juce::Time::getMillisecondCounterHiRes() < end);
    }
}

//==============================================================================
// (a) Start, stop at a random moment, delete: the engine's own destructor and
// stop paths, 200 times, each stop returning well within its 2000 ms.
TEST (Stress, TransfersStoppedAtRandomMomentsAndDeleted)
{
    std::mt19937 rng (seedFor ("TransfersStoppedAtRandomMomentsAndDeleted"));

    enum class Stop { deleteAtOnce, signalThenDelete, waitAsTheWindowDoes, uploadAgainThenDelete };

    double longestStop = 0.0;
    int completed = 0, stoppedWhileRunning = 0;

    for (int cycle = 0; cycle < 200; ++cycle)
    {
        SCOPED_TRACE ("cycle " + std::to_string (cycle));

        // Short messages at either pace: pauses of 10 to 30 ms.
        std::vector<size_t> lengths (static_cast<size_t> (uniform (rng, 1, 6)));

        for (auto& l : lengths)
            l = static_cast<size_t> (uniform (rng, 2, 60));

        const auto bytes = MemoryImage::makeMessages (lengths);
        MemoryImage image (bytes);
        image.setFullSpeed (uniform (rng, 0, 1));
        RecordingTransport transport;

        auto protocol = std::make_unique<BasicSysexProtocolClass> (&transport, &image);
        protocol->Upload();

        // The moment: at once, after some messages, or after some time.
        switch (uniform (rng, 0, 2))
        {
            case 0:  break;
            case 1:
            {
                const auto k = static_cast<size_t> (uniform (rng, 1, static_cast<int> (lengths.size())));
                ASSERT_TRUE (MessageLoop::runUntil ([&] { return transport.getCount() >= k; }));
                break;
            }
            default: letTimePass (uniform (rng, 0, 40)); break;
        }

        const bool wasRunning = protocol->isThreadRunning();
        const auto stop = static_cast<Stop> (uniform (rng, 0, 3));
        const auto t0 = juce::Time::getMillisecondCounterHiRes();

        switch (stop)
        {
            case Stop::deleteAtOnce:            break;
            case Stop::signalThenDelete:        protocol->signalThreadShouldExit(); break;
            case Stop::waitAsTheWindowDoes:     protocol->signalThreadShouldExit();
                                                protocol->waitForThreadToExit (5000); break;
            case Stop::uploadAgainThenDelete:   protocol->Upload(); break;
        }

        const bool finished = protocol->getProgressText() == BasicSysexProtocolClass::completedText;
        protocol.reset();
        const auto took = elapsedSince (t0);
        longestStop = std::max (longestStop, took);
        EXPECT_LT (took, 2000.0) << "stop " << static_cast<int> (stop);

        // Nothing after the deletion; what went out is the image's messages from
        // the first, whole and in order (twice over at most, when a second
        // Upload found the first transfer done and started another).
        const auto sentAtDeletion = transport.getCount();
        ASSERT_TRUE (MessageLoop::flush());
        ASSERT_EQ (transport.getCount(), sentAtDeletion);

        const auto expected = messagesOf (bytes);
        const auto records = transport.getRecords();
        ASSERT_LE (records.size(), expected.size() * (stop == Stop::uploadAgainThenDelete ? 2 : 1));

        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ (records[i].bytes, expected[i % expected.size()]) << "message " << i;

        if (finished)
        {
            EXPECT_EQ (records.size() % expected.size(), 0u);
        }

        completed += finished ? 1 : 0;
        stoppedWhileRunning += (wasRunning && ! finished) ? 1 : 0;
    }

    std::cout << "[ STRESS   ] 200 cycles: " << stoppedWhileRunning << " stopped while sending, "
              << completed << " completed first; longest stop " << longestStop << " ms" << std::endl;
    EXPECT_GT (stoppedWhileRunning, 0) << "no cycle stopped a running transfer";
}

//==============================================================================
// (b) The main window's close button at random moments of a transfer, in one
// process: unattended and interactive starts, the built-in image and files.
TEST (Stress, MainWindowClosedAtRandomMomentsOfATransfer)
{
    std::mt19937 rng (seedFor ("MainWindowClosedAtRandomMomentsOfATransfer"));

    FakeMidiDeviceLayer fake;
    fake.setOutputs ({ "Pedal A", "Pedal B" });
    const ScopedMidiDeviceLayer installed (fake);
    TestApplication app;
    ModalBoxes boxes;

    auto dir = juce::File::createTempFile ("closing");
    ASSERT_TRUE (dir.createDirectory());
    struct RemoveOnExit { juce::File d; ~RemoveOnExit() { d.deleteRecursively(); } } removeOnExit { dir };

    const auto fileImage = MemoryImage::makeMessages ({ 9, 40, 599, 30, 9, 120, 9 });
    const auto imageFile = dir.getChildFile ("short.syx");
    ASSERT_TRUE (imageFile.replaceWithData (fileImage.data(), fileImage.size()));

    double longestClose = 0.0;
    int closedWhileSending = 0;
    constexpr int rounds = 25;

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        fake.clearSent();

        const int start = uniform (rng, 0, 2);
        const juce::String commandLine = start == 0 ? "--autoupdate --outputid 2"
                                       : start == 1 ? "--autoupdate --file " + imageFile.getFullPathName()
                                                    : "--file " + imageFile.getFullPathName();
        const juce::String output = start == 0 ? "Pedal B" : "Pedal A";

        auto window = std::make_unique<MainWindow> (CommandLineOptions::parse (commandLine));
        window->centreWithSize (650, 400);
        window->setVisible (true);

        if (start == 2)
        {
            CF::comboBox (*window, "Output Selector")->setSelectedId (1, juce::sendNotificationAsync);
            ASSERT_TRUE (MessageLoop::flush());
            ASSERT_TRUE (MessageLoop::flush());
            window->getContent()->buttonClicked (CF::button (*window, "update"));
        }

        auto* firmware = window->getContent()->getFirmware();
        const auto expected = messagesOf (Bytes (firmware->getCodePtr(), firmware->getCodePtr() + firmware->getSize()));

        letTimePass (uniform (rng, 0, 120));

        auto* protocol = window->getContent()->getProtocol();
        const bool wasSending = protocol->isThreadRunning();
        const int quitsBefore = app.quitRequests.load();

        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        window->closeButtonPressed();
        const auto took = elapsedSince (t0);
        longestClose = std::max (longestClose, took);

        EXPECT_LT (took, 5000.0);
        EXPECT_FALSE (protocol->isThreadRunning());
        EXPECT_GT (app.quitRequests.load(), quitsBefore);

        const auto t1 = juce::Time::getMillisecondCounterHiRes();
        window.reset();
        EXPECT_LT (elapsedSince (t1), 2000.0);

        const auto sentAtClose = fake.getSentCount();
        ASSERT_TRUE (MessageLoop::flush());
        EXPECT_EQ (fake.getSentCount(), sentAtClose) << "nothing after the close";
        EXPECT_EQ (fake.getCutSends(), 0);
        EXPECT_FALSE (fake.isOutputOpen ("Pedal A"));
        EXPECT_FALSE (fake.isOutputOpen ("Pedal B"));

        // The image's first messages, whole, on the chosen output only.
        const auto sent = fake.getSent (output);
        EXPECT_EQ (sent.size(), sentAtClose);
        ASSERT_LE (sent.size(), expected.size());

        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ (sent[i], expected[i]) << "message " << i;

        closedWhileSending += (wasSending && sent.size() < expected.size()) ? 1 : 0;
    }

    EXPECT_TRUE (boxes.seen().empty());
    std::cout << "[ STRESS   ] " << rounds << " windows closed, " << closedWhileSending
              << " while sending; longest close " << longestClose << " ms" << std::endl;
    EXPECT_GT (closedWhileSending, 0);
}

//==============================================================================
// (c) Thousands of output changes on the message thread (opens, switches,
// closes, the list's own picks) while a worker sends through the transport.
// The run is bounded by what it checks, not by one machine's speed: changes go
// on until 10,000 are made or 15 s have passed, whichever comes first, but
// never fewer than 500. Five hundred changes already put each kind of change
// among the worker's sends about 50 times or more (opens 200 times),
// on slow and on fast devices (which alternate every 100), with the
// worker made to go on every 50 changes; the count made is printed.
TEST (Stress, ThousandsOfOutputChangesWhileAWorkerSends)
{
    std::mt19937 rng (seedFor ("ThousandsOfOutputChangesWhileAWorkerSends"));

    const juce::StringArray outputs { "A", "B", "C", "D" };
    FakeMidiDeviceLayer devices;
    devices.setOutputs (outputs);

    auto transport = std::make_unique<MidiInterfaceClass> (true, false, &devices);
    auto& t = *transport;
    auto* box = CF::comboBox (t, "Output Selector");
    ASSERT_NE (box, nullptr);
    ASSERT_TRUE (MessageLoop::flush());
    t.openOutputDevice (1);

    const auto message = NumberedMessages::make;

    std::atomic<bool> stop { false };
    std::atomic<int> attempts { 0 };
    std::vector<int> results;       // the worker's alone until it is joined

    std::thread worker ([&]
    {
        for (int n = 0; ! stop.load(); ++n)
        {
            const auto m = message (n);
            results.push_back (t.Tx (m.data(), m.size()));
            attempts.store (n + 1);
        }
    });

    struct JoinOnExit
    {
        std::atomic<bool>& stop;
        std::thread& worker;
        ~JoinOnExit() { stop.store (true); if (worker.joinable()) worker.join(); }
    } joinOnExit { stop, worker };

    constexpr int mostChanges = 10000, fewestChanges = 500;
    constexpr double budgetMs = 15000.0;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    bool workerKeptUp = true;
    int changes = 0;

    for (; changes < mostChanges && workerKeptUp
           && (changes < fewestChanges || elapsedSince (start) < budgetMs); ++changes)
    {
        const int i = changes;
        devices.setSlowDevices (i % 200 < 100);     // sends and opens that dawdle midway, half the time

        // Mostly from one output to another, with closes and ids that name no device among them.
        const int kind = uniform (rng, 0, 19);

        if (kind < 8)        t.openOutputDevice (uniform (rng, 1, 4));
        else if (kind < 11)  t.openOutputDevice (uniform (rng, 0, 6));
        else if (kind < 14)  t.setOutputDevice (uniform (rng, 1, 7));
        else if (kind < 18)  box->setSelectedId (uniform (rng, 1, 5), juce::sendNotificationAsync);
        else                 t.setOutputDisconnected();

        // Every so often the loop runs (the list's notifications arrive) until
        // the worker has gone on, so the changes keep landing among its sends.
        if (i % 50 == 49)
        {
            const int target = attempts.load() + 1;
            workerKeptUp = MessageLoop::runUntil ([&] { return attempts.load() >= target; });
        }
    }

    ASSERT_TRUE (workerKeptUp) << "the worker stopped sending";
    ASSERT_TRUE (MessageLoop::flush());

    stop.store (true);
    worker.join();
    transport.reset();

    for (auto& name : outputs)
        EXPECT_FALSE (devices.isOutputOpen (name)) << name << " left open";

    EXPECT_EQ (devices.getCutSends(), 0) << "an output was closed in the middle of a send";

    // Every message reported sent is on exactly one device, whole; no other is anywhere.
    int sent = 0;
    EXPECT_TRUE (NumberedMessages::eachSentMessageWholeOnExactlyOneOutput (devices, outputs, results, sent));

    std::cout << "[ STRESS   ] " << changes << " output changes in " << elapsedSince (start) / 1000.0 << " s; "
              << results.size() << " Tx, " << sent << " sent, "
              << results.size() - static_cast<size_t> (sent) << " found no output" << std::endl;
    ::testing::Test::RecordProperty ("changes", changes);
    EXPECT_GT (sent, 0);
    EXPECT_LT (sent, static_cast<int> (results.size()));
}

//==============================================================================
// (d) The receive ring: a writer at full speed (in the MIDI layer's place) and
// a reader that is slow most of the time, for three seconds.
TEST (Stress, ReceiveRingUnderAFloodingWriterAndASlowReader)
{
    std::mt19937 rng (seedFor ("ReceiveRingUnderAFloodingWriterAndASlowReader"));

    FakeMidiDeviceLayer devices;
    devices.setInputs ({ "In" });
    MidiInterfaceClass t (false, true, &devices);
    t.openInputDevice (1);
    ASSERT_TRUE (t.IsConnected());

    // A pool of messages of 1 to 40 bytes with varied bytes: short messages,
    // SysEx, and the one-byte real-time kind.
    std::vector<juce::MidiMessage> pool;

    for (int i = 0; i < 1024; ++i)
    {
        const int kind = uniform (rng, 0, 9);

        if (kind == 0)
            pool.push_back (juce::MidiMessage (0xF8, 0.0));
        else if (kind < 4)
            pool.push_back (juce::MidiMessage (0x90 | (i & 0x0F), uniform (rng, 0, 127), uniform (rng, 1, 127)));
        else
        {
            Bytes m { 0xF0 };

            for (int k = uniform (rng, 0, 38); k > 0; --k)
                m.push_back (static_cast<uint8_t> (uniform (rng, 0, 127)));

            m.push_back (0xF7);
            pool.push_back (juce::MidiMessage (m.data(), static_cast<int> (m.size())));
        }
    }

    struct Kept { uint32_t message; uint16_t bytes; };     // a message of which some bytes fitted
    std::vector<Kept> kept;                                 // the writer's alone until it is joined
    std::atomic<bool> writerDone { false };
    uint64_t messagesWritten = 0, bytesWritten = 0;

    const auto runFor = 3000.0;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    std::thread writer ([&]
    {
        // As the MIDI layer's thread does: whole messages, one after another, never waiting.
        for (uint32_t n = 0; elapsedSince (start) < runFor; ++n)
        {
            const auto& m = pool[n % pool.size()];
            const auto before = t.getRxOverflowCount();
            t.handleIncomingMidiMessage (nullptr, m);
            const auto dropped = t.getRxOverflowCount() - before;

            if (dropped < static_cast<uint64_t> (m.getRawDataSize()))
                kept.push_back ({ n, static_cast<uint16_t> (static_cast<uint64_t> (m.getRawDataSize()) - dropped) });

            ++messagesWritten;
            bytesWritten += static_cast<uint64_t> (m.getRawDataSize());
        }

        writerDone.store (true);
    });

    Bytes received;
    uint64_t reads = 0;
    std::mt19937 readerRng (rng());

    for (;;)
    {
        const bool last = writerDone.load();    // before the final drain

        // Slow for stretches (a pause between reads), then fast for a while.
        const bool slow = std::uniform_int_distribution<int> (0, 9) (readerRng) < 8;
        const int stretch = std::uniform_int_distribution<int> (5, 50) (readerRng);

        for (int r = 0; r < stretch; ++r)
        {
            uint8_t buffer[300];
            const auto want = static_cast<unsigned long> (std::uniform_int_distribution<int> (1, 300) (readerRng));
            const auto n = t.Rx (buffer, want);
            received.insert (received.end(), buffer, buffer + n);
            ++reads;

            if (slow)
                juce::Thread::sleep (1);    // the slow reader itself, not a wait for anything
        }

        if (last)
        {
            uint8_t buffer[300];

            while (const auto n = t.Rx (buffer, sizeof (buffer)))
                received.insert (received.end(), buffer, buffer + n);

            break;
        }
    }

    writer.join();

    // What came out is, message by message, the bytes that fitted: a message
    // that fitted whole is there whole and in place; one that met a full ring
    // left an in-order part of itself. Nothing else, nothing twice.
    uint64_t keptBytes = 0;
    size_t pos = 0;

    for (auto& k : kept)
    {
        const auto& m = pool[k.message % pool.size()];
        const auto* bytes = m.getRawData();
        const auto size = static_cast<size_t> (m.getRawDataSize());
        keptBytes += k.bytes;

        ASSERT_LE (pos + k.bytes, received.size()) << "message " << k.message << " is missing";

        if (k.bytes == size)
        {
            ASSERT_TRUE (std::equal (bytes, bytes + size, received.begin() + static_cast<long> (pos)))
                << "message " << k.message << " torn or out of place";
        }
        else
        {
            size_t matched = 0;

            for (size_t i = 0; i < size && matched < k.bytes; ++i)
                if (bytes[i] == received[pos + matched])
                    ++matched;

            ASSERT_EQ (matched, k.bytes) << "the part of message " << k.message << " that fitted is out of order";
        }

        pos += k.bytes;
    }

    EXPECT_EQ (pos, received.size()) << "bytes that no message accounts for";
    EXPECT_EQ (keptBytes + t.getRxOverflowCount(), bytesWritten) << "every dropped byte counted";
    EXPECT_GT (t.getRxOverflowCount(), 0u) << "the ring never filled";

    std::cout << "[ STRESS   ] ring: " << messagesWritten << " messages (" << bytesWritten << " bytes) written in "
              << runFor / 1000.0 << " s, " << received.size() << " bytes read in " << reads << " reads, "
              << t.getRxOverflowCount() << " dropped and counted" << std::endl;
}
