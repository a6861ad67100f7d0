#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    Tells whether bytes are a firmware image: complete SysEx messages
    (0xF0, data bytes below 0x80, 0xF7) back to back, nothing before, between
    or after them.  When they are not, it says where the first fault lies and
    what it is.  Reads only the bytes it is given.
*/
class FirmwareImageCheck
{
public:
    enum class Fault
    {
        none,               ///< the bytes are a valid image
        empty,              ///< no bytes at all
        missingStart,       ///< a message must start here, and the byte is not 0xF0
        badDataByte,        ///< a byte of 0x80 or above (other than 0xF7) inside a message
        missingEnd          ///< the image ends inside the message that starts here
    };

    struct Result
    {
        Fault fault = Fault::none;
        uint64_t offset = 0;        ///< where the fault lies (for missingEnd: the message's 0xF0)
        uint8_t byte = 0;           ///< the offending byte, for missingStart and badDataByte
        uint64_t messageCount = 0;  ///< complete messages before the fault (all of them when valid)
        uint64_t longestMessage = 0;

        bool isValid() const noexcept { return fault == Fault::none; }

        /** What is wrong, in a short phrase for a status line ("" when valid). */
        juce::String describe() const;
    };

    static Result check (const uint8_t* data, uint64_t size) noexcept;

    /** One message, as the image's reader walks it: the bytes from data through
        the first 0xF7 (all size of them when there is none), and the first
        fault among them (at an offset from data). Reads at most size bytes. */
    struct Message
    {
        uint64_t length = 0;
        Fault fault = Fault::none;
        uint64_t faultOffset = 0;
        uint8_t byte = 0;
    };

    static Message scanMessage (const uint8_t* data, uint64_t size) noexcept;

private:
    FirmwareImageCheck() = delete;
    JUCE_DECLARE_NON_COPYABLE (FirmwareImageCheck)
};
