#pragma once

#include <cstdint>

/**
    The application icons, compiled in as whole PNG files: a round and a square
    icon at 512 x 512 and 128 x 128 pixels. Constant program data: any thread
    may read it, and nothing frees it.
*/
namespace BinaryData
{
    extern const char* const kv_icon_round_large_png;     ///< 512 x 512, round
    extern const char* const kv_icon_round_small_png;     ///< 128 x 128, round
    extern const char* const kv_icon_square_large_png;    ///< 512 x 512, square
    extern const char* const kv_icon_square_small_png;    ///< 128 x 128, square

    /** Finds a resource by its name (as above, e.g. "kv_icon_round_large_png").
        Returns its first byte and sets size to its length in bytes; for any
        other name, and for a null or empty one, returns null and sets size to 0. */
    const char* getNamedResource (const char* name, int& size);

    /** The hash that getNamedResource looks a name up by: from 0, for each byte
        c of the zero-terminated name, 31 * hash + c, with c taken as a signed
        8-bit value and the result wrapping as a signed 32-bit integer. Names
        with equal hashes are told apart by comparing them. */
    constexpr int32_t getNameHash (const char* name) noexcept
    {
        // Unsigned arithmetic wraps without undefined behaviour; the final
        // step reads the 32 bits as two's complement.
        uint32_t hash = 0;

        for (; *name != 0; ++name)
            hash = 31u * hash + static_cast<uint32_t> (static_cast<int32_t> (static_cast<signed char> (*name)));

        return hash <= 0x7fffffffu ? static_cast<int32_t> (hash)
                                   : static_cast<int32_t> (hash - 0x80000000u) - 0x7fffffff - 1;
    }
}
