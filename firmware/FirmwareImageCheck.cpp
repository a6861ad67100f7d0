#include "firmware/FirmwareImageCheck.h"

namespace
{
    constexpr uint8_t sysexStart = 0xF0;
    constexpr uint8_t sysexEnd   = 0xF7;

    juce::String hexByte (uint8_t b)
    {
        return "0x" + juce::String::toHexString ((int) b).toUpperCase().paddedLeft ('0', 2);
    }
}

FirmwareImageCheck::Result FirmwareImageCheck::check (const uint8_t* data, uint64_t size) noexcept
{
    Result r;

    if (data == nullptr || size == 0)
    {
        r.fault = Fault::empty;
        return r;
    }

    uint64_t pos = 0;

    while (pos < size)
    {
        const uint64_t start = pos;

        if (data[pos] != sysexStart)
        {
            r.fault = Fault::missingStart;
            r.offset = pos;
            r.byte = data[pos];
            return r;
        }

        ++pos;

        for (;;)
        {
            if (pos == size)
            {
                r.fault = Fault::missingEnd;
                r.offset = start;
                return r;
            }

            const uint8_t b = data[pos];

            if (b == sysexEnd)
                break;

            if (b >= 0x80)
            {
                r.fault = Fault::badDataByte;
                r.offset = pos;
                r.byte = b;
                return r;
            }

            ++pos;
        }

        ++pos; // past the 0xF7
        ++r.messageCount;
        r.longestMessage = juce::jmax (r.longestMessage, pos - start);
    }

    return r;
}

juce::String FirmwareImageCheck::Result::describe() const
{
    switch (fault)
    {
        case Fault::none:
            return {};
        case Fault::empty:
            return "the firmware is empty";
        case Fault::missingStart:
            return "firmware damaged at byte " + juce::String (offset)
                     + " (" + hexByte (byte) + " where a message must start)";
        case Fault::badDataByte:
            return "firmware damaged at byte " + juce::String (offset)
                     + " (" + hexByte (byte) + " inside a message)";
        case Fault::missingEnd:
            return "firmware damaged: the message at byte " + juce::String (offset) + " has no end";
    }

    return {};
}
