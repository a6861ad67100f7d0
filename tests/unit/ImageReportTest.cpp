/*
 * Checks the facts reported for an image, namely its counts, its digest and its sending time at
 * two paces, and how a time in seconds is written as text. Generated images with known message
 * lengths supply the expected counts and times.
 */
#include "support/MemoryImage.h"
#include "ui/ImageReport.h"

#include <gtest/gtest.h>

// The facts --check prints: counted with the engine's walk and pauses.
TEST (ImageReport, CountsMessagesBytesAndTheTimeAtEachPace)
{
    struct Case { std::vector<size_t> lengths; uint64_t largest; double normal; double fast; };

    // The division by 3 drops the remainder for each message: 266 / 3 gives 88, so three messages
    // take 3 x 98 = 294 ms, not 296.
    const Case cases[] = {
        { { 2 },              2,   0.010, 0.015 },     // 2 / 3 + 10 ms
        { { 3, 300, 30 },     300, 0.141, 0.045 },     // 11 + 110 + 20 ms; 3 x 15 ms
        { { 266, 266, 266 },  266, 0.294, 0.045 },
    };

    for (const auto& c : cases)
    {
        const auto bytes = MemoryImage::makeMessages (c.lengths);
        const auto f = ImageReport::of (bytes.data(), bytes.size(), false);

        EXPECT_EQ (f.messages, c.lengths.size());
        EXPECT_EQ (f.bytes, bytes.size());
        EXPECT_EQ (f.largestMessage, c.largest);
        EXPECT_NEAR (f.normalPaceSeconds, c.normal, 1e-9);
        EXPECT_NEAR (f.fastPaceSeconds, c.fast, 1e-9);
        EXPECT_EQ (f.sha256.length(), 64);
    }

    // The digest of known bytes ("abc": FIPS 180-2's first example).
    const uint8_t abc[] = { 'a', 'b', 'c' };
    // These bytes hold no F0, so the digest must cover the data as given, whether or not it forms
    // messages.
    EXPECT_EQ (ImageReport::of (abc, sizeof (abc), false).sha256,
               "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST (ImageReport, TimesReadAsMinutesAndSecondsRoundedUp)
{
    // Any part of a second counts as a whole one before the split, so 59.5 carries to 1:00.
    // Minutes run on past 59, with no hours.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "0:00" }, { 0.001, "0:01" }, { 59.0, "0:59" }, { 59.5, "1:00" }, { 61.0, "1:01" }, { 3600.0, "60:00" },
    };

    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (ImageReport::minutesAndSeconds (seconds), text) << seconds;
}
