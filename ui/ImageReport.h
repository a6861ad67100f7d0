#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

class FirmwareBaseClass;

/**
    What a person needs to trust an image before it is sent: how many messages
    it holds, their bytes, the largest message, its SHA-256, and how long the
    update takes at each pace. --check prints it; the JSON lines and the
    repair bench's records carry the same facts.

    Pure: reads the image's bytes only.
*/
class ImageReport
{
public:
    struct Facts
    {
        uint64_t messages = 0;
        uint64_t bytes = 0;
        uint64_t largestMessage = 0;
        juce::String sha256;            ///< 64 lower-case hexadecimal digits
        double normalPaceSeconds = 0;   ///< the pauses after every message at the normal pace
        double fastPaceSeconds = 0;     ///< the same at the fast pace
        bool fastPace = false;          ///< the image is marked for the fast pace
    };

    /** The facts of a valid image (FirmwareImageCheck's). */
    static Facts of (const FirmwareBaseClass& image);
    static Facts of (const uint8_t* data, uint64_t size, bool fastPace);

    /** Minutes and seconds, "1:05"; whole seconds rounded up. */
    static juce::String minutesAndSeconds (double seconds);

    /** The facts as --check prints them, a line each, after a line naming the
        image (source: "the built-in image ..." or the file's path). */
    static juce::String describe (const Facts& facts, const juce::String& source);

private:
    ImageReport() = delete;
};
