/*
 * Walks an image message by message, the way an upload steps through it, and turns the walk into
 * counts, a hash and two time estimates. The overload for an image hands its bytes, size and pace
 * mark to the pointer overload, which fills a Facts; describe then needs only those Facts, not the
 * image.
 */
#include "ui/ImageReport.h"

#include "firmware/FirmwareBaseClass.h"
#include "firmware/FirmwareImageCheck.h"
#include "transfer/UploadTiming.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cmath>

ImageReport::Facts ImageReport::of (const FirmwareBaseClass& image)
{
    return of (image.getCodePtr(), image.getSize(), image.getFullSpeed() != 0);
}

ImageReport::Facts ImageReport::of (const uint8_t* data, uint64_t size, bool fastPace)
{
    Facts f;
    f.bytes = size;
    f.fastPace = fastPace;
    // The hash covers all size bytes, even when the walk below stops early.
    f.sha256 = juce::SHA256 (data, (size_t) size).toHexString();

    uint64_t normalMs = 0, fastMs = 0;

    // The engine's own walk of the image and its own pauses.
    for (uint64_t offset = 0; offset < size;)
    {
        const auto message = FirmwareImageCheck::scanMessage (data + offset, size - offset);

        // A length of zero would leave offset where it is and loop forever. The counts and times
        // then cover just the messages before this point.
        if (message.length == 0)
            break;

        ++f.messages;
        f.largestMessage = juce::jmax (f.largestMessage, message.length);
        // Both paces are summed in whole milliseconds in one walk. By the rule that describe
        // prints, a 300-byte message adds 110 ms here and 15 ms to the fast sum.
        normalMs += UploadTiming::pauseMilliseconds ((unsigned long) message.length, false);
        fastMs += UploadTiming::pauseMilliseconds ((unsigned long) message.length, true);
        offset += message.length;
    }

    f.normalPaceSeconds = (double) normalMs / 1000.0;
    f.fastPaceSeconds = (double) fastMs / 1000.0;
    return f;
}

juce::String ImageReport::minutesAndSeconds (double seconds)
{
    // 64.2 s rounds up to 65 and gives "1:05"; a negative time gives "0:00".
    const auto whole = (int64_t) std::ceil (juce::jmax (0.0, seconds));
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

juce::String ImageReport::describe (const Facts& f, const juce::String& source)
{
    const auto normal = minutesAndSeconds (f.normalPaceSeconds);
    const auto fast = minutesAndSeconds (f.fastPaceSeconds);

    return "Image: " + source + "\n"
         + "Messages: " + juce::String ((juce::int64) f.messages) + "\n"
         + "Bytes: " + juce::String ((juce::int64) f.bytes) + "\n"
         + "Largest message: " + juce::String ((juce::int64) f.largestMessage) + " bytes\n"
         + "SHA-256: " + f.sha256 + "\n"
         + "Time at the normal pace: " + normal + " (after each message, its length in bytes / 3 + 10 ms)\n"
         + "Time at the fast pace: " + fast + " (15 ms after each message)\n"
         + "Pace of an update without a window: " + (f.fastPace ? "fast" : "normal") + "\n";
}
