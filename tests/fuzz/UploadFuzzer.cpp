// The image check and the upload engine on arbitrary bytes.
//
// Each input is an image. The check's verdict is compared with a plain
// reference scan; then the engine sends the image through a recording
// transport, with no pauses, and must:
//   - end (libFuzzer's -timeout catches a loop that does not);
//   - never read outside the image (the image is the fuzzer's own buffer, of
//     exactly the input's size, so the address sanitizer sees any such read);
//   - send nothing at all for a broken or empty image, and say so;
//   - for a valid image, send each message whole in one Tx, so that the sent
//     messages put together are exactly the image, and complete.
//
// run() is called on this thread, which is JUCE's message thread: the engine's
// message-thread locks are then granted at once, and an input takes
// microseconds. The worker-thread path is covered by the unit and stress tests.

#include "FuzzSupport.h"

#include "firmware/FirmwareBaseClass.h"
#include "firmware/FirmwareImageCheck.h"
#include "support/ProbeTiming.h"
#include "support/RecordingTransport.h"
#include "transfer/BasicSysexProtocolClass.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
    /** An image on bytes it does not own, exactly as many as it is given. */
    class BorrowedImage : public FirmwareBaseClass
    {
    public:
        BorrowedImage (const uint8_t* data, size_t count)
            : FirmwareBaseClass ("Fuzz", "0", 0)
        {
            if (count > 0)
            {
                codePtr = data;
                size = count;
            }
        }

    private:
        JUCE_DECLARE_NON_COPYABLE (BorrowedImage)
    };

    /** The format, scanned the simplest way: the first fault and where it lies. */
    FirmwareImageCheck::Result referenceCheck (const uint8_t* data, size_t size)
    {
        using Fault = FirmwareImageCheck::Fault;
        FirmwareImageCheck::Result r;

        if (size == 0)
        {
            r.fault = Fault::empty;
            return r;
        }

        bool inMessage = false;
        size_t messageStart = 0;

        for (size_t i = 0; i < size; ++i)
        {
            const uint8_t b = data[i];

            if (! inMessage)
            {
                if (b != 0xF0)
                {
                    r.fault = Fault::missingStart;
                    r.offset = i;
                    r.byte = b;
                    return r;
                }

                inMessage = true;
                messageStart = i;
            }
            else if (b == 0xF7)
            {
                inMessage = false;
                ++r.messageCount;
                r.longestMessage = std::max<uint64_t> (r.longestMessage, i + 1 - messageStart);
            }
            else if (b >= 0x80)
            {
                r.fault = Fault::badDataByte;
                r.offset = i;
                r.byte = b;
                return r;
            }
        }

        if (inMessage)
        {
            r.fault = Fault::missingEnd;
            r.offset = messageStart;
        }

        return r;
    }

    bool isOneWholeMessage (const std::vector<uint8_t>& m)
    {
        if (m.size() < 2 || m.front() != 0xF0 || m.back() != 0xF7)
            return false;

        for (size_t i = 1; i + 1 < m.size(); ++i)
            if (m[i] >= 0x80)
                return false;

        return true;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The check on its own, against the reference.
    const auto check = FirmwareImageCheck::check (size > 0 ? data : nullptr, size);
    const auto expected = referenceCheck (data, size);

    FUZZ_CHECK (check.fault == expected.fault);
    FUZZ_CHECK (check.offset == expected.offset);
    FUZZ_CHECK (check.byte == expected.byte);
    FUZZ_CHECK (check.messageCount == expected.messageCount);
    FUZZ_CHECK (check.isValid() == check.describe().isEmpty());

    if (check.isValid())
        FUZZ_CHECK (check.longestMessage == expected.longestMessage);

    // The engine on the same bytes.
    BorrowedImage image (data, size);
    RecordingTransport transport;

    {
        ProbeTiming noPauses (0);
        BasicSysexProtocolClass protocol (&transport, &image, &noPauses);
        protocol.run();

        const auto text = protocol.getProgressText();

        if (! check.isValid())
        {
            FUZZ_CHECK (transport.getCount() == 0);
            FUZZ_CHECK (transport.getRefusedCount() == 0);
            FUZZ_CHECK (protocol.lastTransferFailed());
            FUZZ_CHECK (text.startsWith ("Update failed"));
            FUZZ_CHECK (text.contains ("Nothing was sent"));
            FUZZ_CHECK (protocol.getFraction() == 0.0);
        }
        else
        {
            const auto records = transport.getRecords();
            FUZZ_CHECK (records.size() == check.messageCount);

            for (auto& r : records)
                FUZZ_CHECK (isOneWholeMessage (r.bytes));

            FUZZ_CHECK (transport.concatenated() == std::vector<uint8_t> (data, data + size));
            FUZZ_CHECK (! protocol.lastTransferFailed());
            FUZZ_CHECK (text == BasicSysexProtocolClass::completedText);
            FUZZ_CHECK (protocol.getFraction() == 1.0);
            FUZZ_CHECK (protocol.getProgress() == ProtocolBaseClass::Done);
        }

        FuzzSupport::flushMessages();   // the worker posts its change of the transport
        FUZZ_CHECK (transport.isEnabled());
    }

    FuzzSupport::flushMessages();
    return 0;
}
