#pragma once

#include "support/FakeMidiDeviceLayer.h"
#include "transfer/InterfaceBaseClass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

/** SysEx messages that carry their own number, for tests that send many of them
    while outputs change, and the check of where they landed. */
namespace NumberedMessages
{
    using Bytes = std::vector<uint8_t>;

    /** Message n: F0 7D, n in four 7-bit bytes, then 10 to 49 bytes that follow from n, F7. */
    inline Bytes make (int number)
    {
        Bytes m { 0xF0, 0x7D };

        for (int shift = 21; shift >= 0; shift -= 7)
            m.push_back (static_cast<uint8_t> ((number >> shift) & 0x7F));

        for (int i = 0; i < 10 + number % 40; ++i)
            m.push_back (static_cast<uint8_t> ((number * 7 + i) & 0x7F));

        m.push_back (0xF7);
        return m;
    }

    /** The number a message carries, or -1 for one too short to carry any. */
    inline int numberOf (const Bytes& m)
    {
        return m.size() < 7 ? -1 : (m[2] << 21) | (m[3] << 14) | (m[4] << 7) | m[5];
    }

    /** results[n] is what Tx returned for message n. Succeeds when every message
        reported sent is on exactly one of the outputs, whole, and no other message
        is on any; sentCount is then the number reported sent. */
    inline ::testing::AssertionResult eachSentMessageWholeOnExactlyOneOutput (const FakeMidiDeviceLayer& devices,
                                                                              const juce::StringArray& outputs,
                                                                              const std::vector<int>& results,
                                                                              int& sentCount)
    {
        std::map<int, int> copies;
        sentCount = 0;

        for (auto& name : outputs)
        {
            for (auto& m : devices.getSent (name))
            {
                const int n = numberOf (m);

                if (n < 0 || n >= static_cast<int> (results.size()))
                    return ::testing::AssertionFailure() << "a message with no number of this run on " << name;

                if (m != make (n))
                    return ::testing::AssertionFailure() << "message " << n << " on " << name << " is not whole";

                ++copies[n];
            }
        }

        for (int n = 0; n < static_cast<int> (results.size()); ++n)
        {
            const bool wasSent = results[static_cast<size_t> (n)] == txSent;
            sentCount += wasSent ? 1 : 0;

            if (copies[n] != (wasSent ? 1 : 0))
                return ::testing::AssertionFailure() << "message " << n << ": " << copies[n] << " copies, reported "
                                                     << (wasSent ? "sent" : "not sent");
        }

        return ::testing::AssertionSuccess();
    }
}
