#include "resources/BinaryData.h"

#include <cstring>

namespace
{
    // Defines the char arrays roundLargePng, roundSmallPng, squareLargePng and
    // squareSmallPng, each a whole PNG file from resources/icons/, with their
    // byte counts in roundLargePngSize and so on. Generated at build time by
    // tools/GenerateResources.cpp; each array ends with one terminating zero
    // that the counts leave out.
    #include "IconData.inc"

    struct Resource
    {
        const char* name;
        const char* bytes;
        int size;
        int32_t hash;
    };

    constexpr Resource makeResource (const char* name, const char* bytes, int size)
    {
        return { name, bytes, size, BinaryData::getNameHash (name) };
    }

    constexpr Resource resources[] = {
        makeResource ("kv_icon_round_large_png",  roundLargePng,  roundLargePngSize),
        makeResource ("kv_icon_round_small_png",  roundSmallPng,  roundSmallPngSize),
        makeResource ("kv_icon_square_large_png", squareLargePng, squareLargePngSize),
        makeResource ("kv_icon_square_small_png", squareSmallPng, squareSmallPngSize),
    };

    constexpr bool hashesDiffer()
    {
        for (const auto& a : resources)
            for (const auto& b : resources)
                if (&a != &b && a.hash == b.hash)
                    return false;

        return true;
    }

    static_assert (hashesDiffer(), "each resource name has a hash of its own");
}

namespace BinaryData
{
    const char* const kv_icon_round_large_png  = roundLargePng;
    const char* const kv_icon_round_small_png  = roundSmallPng;
    const char* const kv_icon_square_large_png = squareLargePng;
    const char* const kv_icon_square_small_png = squareSmallPng;

    const char* getNamedResource (const char* name, int& size)
    {
        size = 0;

        if (name == nullptr || *name == 0)
            return nullptr;

        const auto hash = getNameHash (name);

        for (const auto& r : resources)
        {
            if (r.hash == hash)
            {
                // Another name can have the same hash.
                if (std::strcmp (name, r.name) != 0)
                    return nullptr;

                size = r.size;
                return r.bytes;
            }
        }

        return nullptr;
    }
}
