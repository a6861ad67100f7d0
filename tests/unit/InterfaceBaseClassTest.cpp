/*
 * Checks that a transport implementing just the basic operations works with the rest of the
 * transfer code through the base class's defaults. A fake device layer supplies the outputs,
 * selecting a device ends in the transport's own number, and Tx records each message while an
 * output is open. One test runs a whole upload and compares the recorded messages with the image;
 * the other goes through selections that do and do not match a listed output.
 */
#include "transfer/InterfaceBaseClass.h"

#include "support/FakeMidiDeviceLayer.h"
#include "support/MemoryImage.h"
#include "support/MessageLoop.h"
#include "support/ProbeTiming.h"
#include "support/ScopedMidiDeviceLayer.h"
#include "transfer/BasicSysexProtocolClass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace
{
    /** A transport written to the six operations alone: it numbers its outputs
        as the system lists them, opens one by number, and keeps what Tx hands
        it; with no output open Tx sends nothing and still returns 0. */
    class SixOperationTransport : public InterfaceBaseClass
    {
    public:
        SixOperationTransport() = default;

        unsigned long Rx (void*, unsigned long) override    { return 0; }

        int Tx (const void* data, unsigned long length) override
        {
            if (chosen.load() != 0)
            {
                const auto* bytes = static_cast<const uint8_t*> (data);
                // The protocol's worker may be sending while the test's thread reads the record,
                // so both sides take the lock.
                const std::lock_guard<std::mutex> lock (mutex);
                // Copies the bytes, so the record does not depend on how long the caller keeps its
                // buffer.
                sent.emplace_back (bytes, bytes + length);
            }

            return 0;
        }

        bool IsConnected() override                         { return chosen.load() != 0; }
        int getHeight() override                            { return 24; }

        void setOutputDevice (int id) override
        {
            const auto outputs = MidiDeviceLayer::getCurrent().getOutputs();
            // Numbers start at 1 and the upper limit is included: with three outputs 3 is kept,
            // while 4 or -1 becomes 0, which closes the output.
            chosen.store (juce::isPositiveAndNotGreaterThan (id, outputs.size()) ? id : 0);
            sendChangeMessage();
        }

        void setInputDevice (int) override                  {}

        int getChosen() const                               { return chosen.load(); }

        std::vector<std::vector<uint8_t>> getSent() const
        {
            // The copy is made under the lock, so the caller can walk the result while Tx goes on
            // adding.
            const std::lock_guard<std::mutex> lock (mutex);
            return sent;
        }

    private:
        std::atomic<int> chosen { 0 };                      // 0: no output open
        mutable std::mutex mutex;
        std::vector<std::vector<uint8_t>> sent;             // guarded by mutex

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SixOperationTransport)
    };
}

TEST (TransportBase, ATransportOfTheSixOperationsAloneCarriesATransferWhole)
{
    FakeMidiDeviceLayer devices;
    devices.setOutputs ({ "Synth", "Pedal" });
    // Must come before any selection, because setOutputDevice looks the outputs up in the current
    // layer.
    const ScopedMidiDeviceLayer installed (devices);

    SixOperationTransport transport;
    // Index 1 in the list is output number 2.
    transport.selectOutput (devices.getOutputs()[1]);
    ASSERT_EQ (transport.getChosen(), 2);
    ASSERT_TRUE (transport.IsConnected());

    const std::vector<size_t> lengths { 9, 599, 40, 9 };
    MemoryImage image (MemoryImage::makeMessages (lengths));
    ProbeTiming timing (1);
    BasicSysexProtocolClass protocol (&transport, &image, &timing);    // deleted first: stops the worker

    protocol.Upload();
    // Keeps the message loop running while the transfer goes on; the results below are read once
    // it has ended.
    ASSERT_TRUE (MessageLoop::runUntil ([&protocol] { return ! protocol.isTransferRunning(); }));

    EXPECT_EQ (protocol.getOutcome(), ProtocolBaseClass::Outcome::completed);
    EXPECT_EQ (protocol.getProgressText(), "Update completed");
    EXPECT_EQ (protocol.getFraction(), 1.0);

    const auto sent = transport.getSent();
    // Stops the test on a wrong count, so that the loop below cannot index past lengths.
    ASSERT_EQ (sent.size(), lengths.size());

    // Walks the image one message at a time: the four lengths put the starts at 0, 9, 608 and 648,
    // and the end at 657.
    const auto* expected = image.getCodePtr();

    for (size_t m = 0; m < sent.size(); ++m)
    {
        EXPECT_EQ (sent[m], std::vector<uint8_t> (expected, expected + lengths[m])) << "message " << m;
        expected += lengths[m];
    }
}

TEST (TransportBase, WhatCameAfterTheSixDefaultsToWhatTheSixCanDo)
{
    FakeMidiDeviceLayer devices;
    // Two outputs share a name, so a lookup by name alone could not tell number 3 from number 2.
    devices.setOutputs ({ "Synth", "Pedal", "Pedal" });
    const ScopedMidiDeviceLayer installed (devices);
    const auto listed = devices.getOutputs();

    juce::MidiDeviceInfo unlisted ("Gone", "no-such-identifier");

    const struct { const char* what; juce::MidiDeviceInfo device; int number; } table[] = {
        { "the first output",                    listed[0],     1 },
        { "the second of two of one name",       listed[2],     3 },
        { "an output no longer listed: none",    unlisted,      0 },
        { "no output at all",                    {},            0 },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.what);

        SixOperationTransport transport;
        // Without this, a selection that did nothing would also leave 0 and pass the last two
        // rows.
        transport.setOutputDevice (2);      // an output open before: the selection replaces it
        transport.selectOutput (c.device);

        EXPECT_EQ (transport.getChosen(), c.number);
        EXPECT_EQ (transport.IsConnected(), c.number != 0);
        EXPECT_EQ (transport.Flush(), txSent) << "nothing to wait for";
        EXPECT_TRUE (transport.getWhyNoOutputs().isEmpty());
    }
}
