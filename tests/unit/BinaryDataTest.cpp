/*
 * Checks the lookup of embedded resources by name, and the name hash that goes with it, against
 * four PNG icons. One table ties each resource name to its array, its source file and its pixel
 * size, and the first test compares each row's bytes with the file on disk and with the PNG
 * layout. The other tests pin the hash's values and the names that must find nothing, among them
 * names built to share a real icon's hash.
 */
#include "resources/BinaryData.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace
{
    struct Icon
    {
        const char* name;
        const char* pointer;
        const char* file;   // in resources/icons/
        uint32_t width;
        uint32_t height;
    };

    const Icon icons[] = {
        { "kv_icon_round_large_png",  BinaryData::kv_icon_round_large_png,  "kv_icon_round_large.png",  512, 512 },
        { "kv_icon_round_small_png",  BinaryData::kv_icon_round_small_png,  "kv_icon_round_small.png",  128, 128 },
        { "kv_icon_square_large_png", BinaryData::kv_icon_square_large_png, "kv_icon_square_large.png", 512, 512 },
        { "kv_icon_square_small_png", BinaryData::kv_icon_square_small_png, "kv_icon_square_small.png", 128, 128 },
    };

    // Climbs from this source file through unit and tests to the project's root, so the source
    // tree must still be where it was when the test was compiled.
    juce::File iconFile (const char* name)
    {
        return juce::File (__FILE__).getParentDirectory().getParentDirectory().getParentDirectory()
                   .getChildFile ("resources/icons").getChildFile (name);
    }

    // PNG stores its numbers high byte first: 00 00 02 00 gives 2 << 8 = 512. Each byte is widened
    // before its shift, so a high one cannot run into the sign bit of an int.
    uint32_t bigEndian32 (const uint8_t* p)
    {
        return (uint32_t (p[0]) << 24) | (uint32_t (p[1]) << 16) | (uint32_t (p[2]) << 8) | uint32_t (p[3]);
    }

    /** The name with two neighbouring bytes (x, y) changed to (x + 1, y - 31),
        as "Aa" becomes "BB": 31 * x + y does not change, nor does the hash. */
    std::string collidingName (const std::string& name, size_t at)
    {
        auto other = name;
        other[at] = (char) (other[at] + 1);
        other[at + 1] = (char) (other[at + 1] - 31);
        return other;
    }
}

TEST (BinaryData, EachNameYieldsItsOwnPngFile)
{
    static const uint8_t signature[] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    static const uint8_t iend[] = { 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82 };

    // Holds addresses, not text: two names that gave the same array would leave fewer than four
    // entries.
    std::set<const char*> pointers;

    for (const auto& icon : icons)
    {
        SCOPED_TRACE (icon.name);

        int size = -1;
        const auto* data = BinaryData::getNamedResource (icon.name, size);
        ASSERT_NE (data, nullptr);
        EXPECT_EQ (data, icon.pointer);
        pointers.insert (data);

        juce::MemoryBlock file;
        ASSERT_TRUE (iconFile (icon.file).loadFileAsData (file));
        // Must stop the test on a mismatch, since the comparison below reads the file's length
        // from the embedded data.
        ASSERT_EQ ((size_t) size, file.getSize());
        EXPECT_EQ (std::memcmp (data, file.getData(), file.getSize()), 0);

        const auto* bytes = reinterpret_cast<const uint8_t*> (data);
        // Signature 8, header chunk 25 (length 4, type 4, data 13, checksum 4) and end chunk 12:
        // past this check the fixed offsets below lie inside the data.
        ASSERT_GT (size, 8 + 25 + 12);
        EXPECT_EQ (std::memcmp (bytes, signature, sizeof (signature)), 0);
        EXPECT_EQ (std::memcmp (bytes + size - sizeof (iend), iend, sizeof (iend)), 0);

        // The header chunk comes first: length 13, "IHDR", width, height, bit
        // depth, colour type, compression, filter, interlace.
        const auto* ihdr = bytes + 8;
        EXPECT_EQ (bigEndian32 (ihdr), 13u);
        EXPECT_EQ (std::memcmp (ihdr + 4, "IHDR", 4), 0);
        EXPECT_EQ (bigEndian32 (ihdr + 8), icon.width);
        EXPECT_EQ (bigEndian32 (ihdr + 12), icon.height);
        EXPECT_EQ (ihdr[16], 8);    // bits per channel
        EXPECT_EQ (ihdr[17], 6);    // RGB with alpha
        EXPECT_EQ (ihdr[20], 0);    // not interlaced
    }

    EXPECT_EQ (pointers.size(), 4u);
}

TEST (BinaryData, HashFollowsTheSigned32BitRule)
{
    static_assert (BinaryData::getNameHash ("") == 0);
    static_assert (BinaryData::getNameHash ("Aa") == 2112);
    static_assert (BinaryData::getNameHash ("BB") == 2112);

    // Bytes of 0x80 and above count as negative; long names wrap.
    EXPECT_EQ (BinaryData::getNameHash ("\xe9"), -23);
    // -23 * 31 - 1 = -714; with unsigned bytes it would be 233 * 31 + 255 = 7478.
    EXPECT_EQ (BinaryData::getNameHash ("\xe9\xff"), -714);
    EXPECT_EQ (BinaryData::getNameHash ("kv_icon_round_large_png"), 363513922);
    EXPECT_EQ (BinaryData::getNameHash ("kv_icon_round_small_png"), -2017928178);
    EXPECT_EQ (BinaryData::getNameHash ("kv_icon_square_large_png"), 1547697589);
    EXPECT_EQ (BinaryData::getNameHash ("kv_icon_square_small_png"), -833744511);
}

TEST (BinaryData, OtherNamesYieldNothing)
{
    const char* const names[] = {
        nullptr,
        "",
        "kv_icon_round_large",
        "kv_icon_round_large_png ",
        "KV_ICON_ROUND_LARGE_PNG",
        "kv_icon_round_large.png",
        "icon",
    };

    for (const auto* name : names)
    {
        SCOPED_TRACE (name == nullptr ? "(null)" : name);
        // Starts away from 0, so that the check below shows that a miss sets the size.
        int size = 12345;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

TEST (BinaryData, NameWithTheSameHashYieldsNothing)
{
    for (const auto& icon : icons)
    {
        const std::string name (icon.name);

        // The first, middle and last pair; size - 2 is the last place with a neighbour after it.
        // There "ng" becomes "oH": 31 * 110 + 103 = 31 * 111 + 72 = 3513.
        for (const auto at : { size_t (0), name.size() / 2, name.size() - 2 })
        {
            const auto other = collidingName (name, at);
            SCOPED_TRACE (other);

            ASSERT_NE (other, name);
            // Without an equal hash, the miss below would prove nothing about the comparison of
            // the names themselves.
            ASSERT_EQ (BinaryData::getNameHash (other.c_str()), BinaryData::getNameHash (icon.name));

            int size = 12345;
            EXPECT_EQ (BinaryData::getNamedResource (other.c_str(), size), nullptr);
            EXPECT_EQ (size, 0);
        }
    }
}
