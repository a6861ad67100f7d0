/*
 * Walks a buffer one SysEx message at a time. check calls scanMessage at the current position,
 * steps on by the length it returns and stops at the first fault, whose offset it converts from
 * the message to the whole image. describe then puts the result into words.
 */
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

FirmwareImageCheck::Message FirmwareImageCheck::scanMessage (const uint8_t* data, uint64_t size) noexcept
{
    Message m;

    if (data == nullptr || size == 0)
    {
        m.fault = Fault::missingEnd;
        return m;
    }

    if (data[0] != sysexStart)
    {
        m.fault = Fault::missingStart;
        m.byte = data[0];
    }

    // A fault does not end the scan, so length still reaches the first 0xF7, while only the first
    // fault is kept. F0 01 90 F7 gives length 4 and badDataByte at offset 2.
    for (uint64_t pos = 1; pos < size; ++pos)
    {
        const uint8_t b = data[pos];

        if (b == sysexEnd)
        {
            m.length = pos + 1;
            return m;
        }

        if (b >= 0x80 && m.fault == Fault::none)
        {
            m.fault = Fault::badDataByte;
            m.faultOffset = pos;
            m.byte = b;
        }
    }

    m.length = size;

    if (m.fault == Fault::none)
        m.fault = Fault::missingEnd;

    return m;
}

FirmwareImageCheck::Result FirmwareImageCheck::check (const uint8_t* data, uint64_t size) noexcept
{
    Result r;

    if (data == nullptr || size == 0)
    {
        r.fault = Fault::empty;
        return r;
    }

    for (uint64_t pos = 0; pos < size;)
    {
        const auto m = scanMessage (data + pos, size - pos);

        if (m.fault != Fault::none)
        {
            r.fault = m.fault;
            r.offset = pos + m.faultOffset;
            r.byte = m.byte;
            return r;
        }

        // A message without a fault has at least its two framing bytes, so pos always advances. F0
        // 01 F7 F0 F7 gives lengths 3 and 2: two messages, the longest 3.
        pos += m.length;
        ++r.messageCount;
        r.longestMessage = juce::jmax (r.longestMessage, m.length);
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
