/*
 * Runs the image check over short byte sequences and one large generated image. Each table row
 * goes through the same parameterized test, which compares fault and message count, and looks at
 * the offset and description for faulty rows alone. Two plain tests cover the large image's totals
 * and a description's wording.
 */
#include "firmware/FirmwareImageCheck.h"
#include "support/MemoryImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

struct CheckCase
{
    // Becomes the end of the test's name, so it must be unique in the table and hold letters,
    // digits or underscores alone.
    const char* name;
    std::vector<uint8_t> bytes;
    FirmwareImageCheck::Fault fault;
    uint64_t offset;
    // Messages completed before the fault: StartInsideMessage closes one at byte 2, so the F0 at
    // byte 5, inside the next, leaves 1.
    uint64_t messages;
};

class ImageCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P (ImageCheck, FindsTheFirstFault)
{
    const auto& c = GetParam();
    // data() of an empty vector may or may not be null, so the empty row passes null explicitly.
    const auto r = FirmwareImageCheck::check (c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size());

    EXPECT_EQ (r.fault, c.fault);
    EXPECT_EQ (r.messageCount, c.messages);

    if (c.fault != FirmwareImageCheck::Fault::none)
    {
        EXPECT_EQ (r.offset, c.offset);
        EXPECT_TRUE (r.describe().isNotEmpty());
    }
}

using F = FirmwareImageCheck::Fault;

// An open message is reported at its F0, not where the data ends: LastMessageOpen gives 2, though
// its bytes run to 4.
INSTANTIATE_TEST_SUITE_P (Table, ImageCheck, ::testing::Values (
    CheckCase { "OneMessage",          { 0xF0, 0x01, 0x7F, 0xF7 },                   F::none,         0, 1 },
    CheckCase { "NoDataBytes",         { 0xF0, 0xF7, 0xF0, 0x00, 0xF7 },             F::none,         0, 2 },
    CheckCase { "Empty",               {},                                           F::empty,        0, 0 },
    CheckCase { "NoStartAtAll",        { 0x01, 0xF0, 0xF7 },                         F::missingStart, 0, 0 },
    CheckCase { "ByteBetween",         { 0xF0, 0x01, 0xF7, 0x00, 0xF0, 0xF7 },       F::missingStart, 3, 1 },
    CheckCase { "StrayEndBetween",     { 0xF0, 0xF7, 0xF7 },                         F::missingStart, 2, 1 },
    CheckCase { "HighDataByte",        { 0xF0, 0x01, 0x80, 0xF7 },                   F::badDataByte,  2, 0 },
    CheckCase { "StartInsideMessage",  { 0xF0, 0x01, 0xF7, 0xF0, 0x05, 0xF0, 0xF7 }, F::badDataByte,  5, 1 },
    CheckCase { "LastMessageOpen",     { 0xF0, 0xF7, 0xF0, 0x01, 0x02 },             F::missingEnd,   2, 1 },
    CheckCase { "LoneStart",           { 0xF0 },                                     F::missingEnd,   0, 0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (ImageCheck, BuiltInShapeIsValid)
{
    const auto bytes = MemoryImage::makeMessages (MemoryImage::builtInShape());
    const auto r = FirmwareImageCheck::check (bytes.data(), bytes.size());

    EXPECT_TRUE (r.isValid());
    EXPECT_EQ (bytes.size(), 295325u);
    EXPECT_EQ (r.messageCount, 495u);
    EXPECT_EQ (r.longestMessage, 599u);
}

TEST (ImageCheck, DescriptionNamesTheOffsetAndTheByte)
{
    // Bytes 0 to 2 are a whole message, so 0x42 at byte 3 stands where a start is due.
    const std::vector<uint8_t> bytes { 0xF0, 0x01, 0xF7, 0x42 };
    const auto text = FirmwareImageCheck::check (bytes.data(), bytes.size()).describe();

    EXPECT_TRUE (text.contains ("byte 3")) << text;
    EXPECT_TRUE (text.contains ("0x42")) << text;
}
