/*
 * Pins the built-in firmware image: its identity, its layout of messages and the sharing of its
 * bytes between instances. The helpers work on the raw bytes, so the lengths found by splitting at
 * each 0xF7 are a second opinion on the count that the image check reports. A hash taken before
 * and after one instance is changed and deleted shows whether the shared bytes stayed as they
 * were.
 */
#include "firmware/FirmwareImageCheck.h"
#include "firmware/TamselDelayFirmwareClass.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace
{
    /** The length of each message, found by walking to each 0xF7. */
    std::vector<uint64_t> messageLengths (const uint8_t* data, uint64_t size)
    {
        // Bytes after the last 0xF7 add no length, which is why the layout test also compares the
        // total with the image's size.
        std::vector<uint64_t> lengths;
        uint64_t start = 0;

        for (uint64_t i = 0; i < size; ++i)
        {
            if (data[i] == 0xF7)
            {
                lengths.push_back (i + 1 - start);
                start = i + 1;
            }
        }

        return lengths;
    }

    uint64_t fnv1a (const uint8_t* data, uint64_t size)
    {
        uint64_t h = 0xcbf29ce484222325ull;

        for (uint64_t i = 0; i < size; ++i)
            h = (h ^ data[i]) * 0x100000001b3ull;

        return h;
    }
}

TEST (BuiltInImage, HasItsIdentityAndSize)
{
    TamselDelayFirmwareClass image;

    EXPECT_EQ (image.getProduct(), "TamselDelay");
    EXPECT_EQ (image.getVersion(), "1.0.01");
    EXPECT_EQ (image.getRevision(), 473);
    EXPECT_EQ (image.getFullSpeed(), 0);
    // 9 + 493 * 599 + 9 = 295325, the layout tested further down.
    EXPECT_EQ (image.getSize(), 295325u);
    EXPECT_NE (image.getCodePtr(), nullptr);
}

TEST (BuiltInImage, InstancesShareTheBytesAndDeletingOneLeavesThemIntact)
{
    std::unique_ptr<FirmwareBaseClass> first = std::make_unique<TamselDelayFirmwareClass>();
    std::unique_ptr<FirmwareBaseClass> second = std::make_unique<TamselDelayFirmwareClass>();

    ASSERT_EQ (first->getCodePtr(), second->getCodePtr());
    ASSERT_EQ (first->getSize(), second->getSize());

    const auto* bytes = second->getCodePtr();
    const auto before = fnv1a (bytes, second->getSize());

    // Changes to one instance's product and speed must not show in the other, though both hand out
    // the same bytes.
    first->setProduct ("Veltrava");
    first->setFullSpeed (1);
    first.reset();

    EXPECT_EQ (second->getCodePtr(), bytes);
    EXPECT_EQ (fnv1a (bytes, second->getSize()), before);
    EXPECT_EQ (second->getProduct(), "TamselDelay");
    EXPECT_EQ (second->getFullSpeed(), 0);

    second.reset();
    // Both earlier instances are gone by now, so the bytes must outlive the objects that handed
    // them out.
    TamselDelayFirmwareClass third;
    EXPECT_EQ (third.getCodePtr(), bytes);
    EXPECT_EQ (fnv1a (third.getCodePtr(), third.getSize()), before);
}

TEST (BuiltInImage, IsAValidImageOf495MessagesShapedNine599Nine)
{
    TamselDelayFirmwareClass image;
    const auto r = FirmwareImageCheck::check (image.getCodePtr(), image.getSize());

    ASSERT_TRUE (r.isValid()) << r.describe();
    EXPECT_EQ (r.messageCount, 495u);

    // The parentheses matter: they make 495 elements of 599, where braces would make a vector of
    // two numbers.
    std::vector<uint64_t> expected (495, 599);
    expected.front() = 9;
    expected.back() = 9;

    const auto lengths = messageLengths (image.getCodePtr(), image.getSize());
    EXPECT_EQ (lengths, expected);

    uint64_t total = 0;
    for (auto n : lengths)
        total += n;

    EXPECT_EQ (total, image.getSize());
}

TEST (BuiltInImage, DataBytesVary)
{
    TamselDelayFirmwareClass image;
    const auto* data = image.getCodePtr();
    const auto size = image.getSize();

    std::set<uint8_t> values;
    for (uint64_t i = 0; i < size; ++i)
        if (data[i] < 0x80)
            values.insert (data[i]);

    EXPECT_EQ (values.size(), 128u);

    // No two of the long messages are the same.
    std::set<std::vector<uint8_t>> blocks;
    // Leaves out the 9-byte message at each end: the last long one starts at 9 + 492 * 599 =
    // 294717, and the next start, 295316, ends the loop because 295316 + 9 is the size.
    for (uint64_t start = 9; start + 9 < size; start += 599)
        blocks.emplace (data + start, data + start + 599);

    EXPECT_EQ (blocks.size(), 493u);
}
