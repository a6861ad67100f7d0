#pragma once

#include "firmware/FirmwareBaseClass.h"

#include <cstdint>
#include <vector>

/** An image whose bytes live in a vector it owns; for tests and benchmarks. */
class MemoryImage : public FirmwareBaseClass
{
public:
    explicit MemoryImage (std::vector<uint8_t> bytes,
                          const juce::String& productName = "Test",
                          const juce::String& versionText = "0.1",
                          int revisionNumber = 1)
        : FirmwareBaseClass (productName, versionText, revisionNumber),
          data (std::move (bytes))
    {
        if (! data.empty())
        {
            codePtr = data.data();
            size = data.size();
        }
    }

    /** An image of complete messages with these lengths (each at least 2). */
    static std::vector<uint8_t> makeMessages (const std::vector<size_t>& lengths)
    {
        std::vector<uint8_t> bytes;

        for (size_t m = 0; m < lengths.size(); ++m)
        {
            bytes.push_back (0xF0);

            for (size_t i = 0; i + 2 < lengths[m]; ++i)
                bytes.push_back (static_cast<uint8_t> ((m * 31 + i) & 0x7F));

            bytes.push_back (0xF7);
        }

        return bytes;
    }

    /** One SysEx message of `length` bytes (at least 2) whose data bytes count up from `first`. */
    static std::vector<uint8_t> makeMessage (size_t length, int first = 0)
    {
        std::vector<uint8_t> m { 0xF0 };

        for (size_t i = 0; i + 2 < length; ++i)
            m.push_back (static_cast<uint8_t> ((first + static_cast<int> (i)) & 0x7F));

        m.push_back (0xF7);
        return m;
    }

    /** Lengths shaped like the built-in image: 9, 493 x 599, 9. */
    static std::vector<size_t> builtInShape()
    {
        std::vector<size_t> lengths (495, 599);
        lengths.front() = 9;
        lengths.back() = 9;
        return lengths;
    }

private:
    std::vector<uint8_t> data;

    JUCE_DECLARE_NON_COPYABLE (MemoryImage)
};
