/*
    Build-time generator of the byte arrays that the updater compiles in.

        generate_resources firmware <out.inc> <out.syx>
            Makes the built-in firmware image.  Writes it as C++ source
            (defines `code` and `codeSize`) and as a plain binary file.

        generate_resources embed <out.inc> <identifier>=<file>...
            Embeds files.  For each pair, defines the char array
            `<identifier>` with the file's bytes and `<identifier>Size` with
            their count.

    The generated source holds each array as a string literal: the compiler
    reads that far faster than a brace list of the same bytes.  A string
    literal brings a terminating zero, so each array is one byte longer than
    its contents; the Size constants count the contents only.

    The output depends on the arguments and input files alone, so every run
    writes the same bytes.  The tool uses only the standard library.
*/

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    using Bytes = std::vector<uint8_t>;

    //==============================================================================
    /*  The built-in image.  It has the shape of the pedal's firmware: 495 SysEx
        messages back to back, the first and the last of 9 bytes, the 493
        between them of 599 bytes.  Its contents are the project's own stand-in
        (the pedal's real firmware is not part of the project) and are laid
        out so that a dump is easy to read:

            first   F0 7D 01 <1> <0> <1> <rev hi> <rev lo> F7
                    "begin", the version 1.0.01 and the revision 473
            block   F0 7D 02 <n hi> <n lo> <592 payload bytes> <sum> F7
                    block n (0 to 492), payload from a fixed-seed generator,
                    sum = the 7-bit sum of n's two bytes and the payload
            last    F0 7D 03 <count hi> <count lo> <s2> <s1> <s0> F7
                    "end", the block count and the 21-bit sum of all payloads

        0x7D is the MIDI manufacturer ID set aside for non-commercial use, so
        that no real product takes these messages for its own.
    */
    constexpr int blockCount = 493;
    constexpr int blockLength = 599;
    constexpr int endMessageLength = 9;
    constexpr int payloadLength = blockLength - 7;   // F0 7D 02 hi lo ... sum F7
    constexpr uint64_t expectedImageSize = 2 * endMessageLength + (uint64_t) blockCount * blockLength;

    constexpr uint8_t sysexStart = 0xF0;
    constexpr uint8_t sysexEnd = 0xF7;
    constexpr uint8_t nonCommercialId = 0x7D;

    /** SplitMix64: small, fast, and the same sequence everywhere. */
    class SplitMix64
    {
    public:
        explicit SplitMix64 (uint64_t seed) : state (seed) {}

        uint64_t next()
        {
            uint64_t z = (state += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            return z ^ (z >> 31);
        }

    private:
        uint64_t state;
    };

    uint8_t high7 (int value) { return (uint8_t) ((value >> 7) & 0x7F); }
    uint8_t low7 (int value)  { return (uint8_t) (value & 0x7F); }

    Bytes makeFirmwareImage()
    {
        SplitMix64 random (0x56656C7472617661ull);   // fixed seed: "Veltrava"
        Bytes image;
        image.reserve (expectedImageSize);

        const int revision = 473;
        image.insert (image.end(), { sysexStart, nonCommercialId, 0x01, 1, 0, 1,
                                     high7 (revision), low7 (revision), sysexEnd });

        uint32_t totalSum = 0;

        for (int block = 0; block < blockCount; ++block)
        {
            image.insert (image.end(), { sysexStart, nonCommercialId, 0x02, high7 (block), low7 (block) });
            uint32_t sum = (uint32_t) high7 (block) + low7 (block);

            for (int i = 0; i < payloadLength; ++i)
            {
                const auto b = (uint8_t) (random.next() >> 57);   // top 7 bits
                image.push_back (b);
                sum += b;
                totalSum += b;
            }

            image.push_back ((uint8_t) (sum & 0x7F));
            image.push_back (sysexEnd);
        }

        image.insert (image.end(), { sysexStart, nonCommercialId, 0x03, high7 (blockCount), low7 (blockCount),
                                     (uint8_t) ((totalSum >> 14) & 0x7F), (uint8_t) ((totalSum >> 7) & 0x7F),
                                     (uint8_t) (totalSum & 0x7F), sysexEnd });
        return image;
    }

    //==============================================================================
    /** The bytes as a C++ string literal, split into lines of about 100
        characters.  Every byte that is not a plain printable character is an
        octal escape of three digits, so no following character can extend it;
        '?' is escaped too, which keeps trigraph warnings away. */
    std::string toStringLiteral (const Bytes& bytes)
    {
        std::string out;
        out.reserve (bytes.size() * 3);
        out += "    \"";
        size_t lineLength = 0;

        for (const auto b : bytes)
        {
            if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?')
            {
                out += (char) b;
                ++lineLength;
            }
            else
            {
                char escape[5];
                std::snprintf (escape, sizeof (escape), "\\%03o", (unsigned) b);
                out += escape;
                lineLength += 4;
            }

            if (lineLength >= 100)
            {
                out += "\"\n    \"";
                lineLength = 0;
            }
        }

        out += "\"";
        return out;
    }

    std::string arrayDefinition (const std::string& elementType, const std::string& identifier, const Bytes& bytes)
    {
        return "const " + elementType + " " + identifier + "[] =\n" + toStringLiteral (bytes) + ";\n"
             + "constexpr int " + identifier + "Size = " + std::to_string (bytes.size()) + ";\n\n";
    }

    const char* generatedHeader()
    {
        return "// Generated by tools/GenerateResources.cpp at build time. Do not edit.\n"
               "// Each array holds its contents and one terminating zero; its Size\n"
               "// constant counts the contents only.\n\n";
    }

    //==============================================================================
    bool readFile (const std::string& path, Bytes& bytes)
    {
        std::ifstream in (path, std::ios::binary);

        if (! in)
            return false;

        bytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
        return ! in.bad();
    }

    bool writeFile (const std::string& path, const void* data, size_t size)
    {
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out.write (static_cast<const char*> (data), (std::streamsize) size);
        out.close();
        return ! out.fail();
    }

    bool writeText (const std::string& path, const std::string& text)
    {
        return writeFile (path, text.data(), text.size());
    }

    bool isIdentifier (const std::string& s)
    {
        if (s.empty() || (s[0] >= '0' && s[0] <= '9'))
            return false;

        for (const auto c : s)
            if (! ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
                return false;

        return true;
    }

    int fail (const std::string& message)
    {
        std::cerr << "generate_resources: " << message << "\n";
        return 1;
    }

    int usage()
    {
        return fail ("usage: generate_resources firmware <out.inc> <out.syx>\n"
                     "       generate_resources embed <out.inc> <identifier>=<file>...");
    }

    int generateFirmware (const std::string& incPath, const std::string& binPath)
    {
        const auto image = makeFirmwareImage();

        if (image.size() != expectedImageSize)
            return fail ("internal error: the image has " + std::to_string (image.size()) + " bytes");

        if (! writeFile (binPath, image.data(), image.size()))
            return fail ("cannot write " + binPath);

        if (! writeText (incPath, generatedHeader() + arrayDefinition ("unsigned char", "code", image)))
            return fail ("cannot write " + incPath);

        return 0;
    }

    int embedFiles (const std::string& incPath, int count, char** pairs)
    {
        std::string text = generatedHeader();

        for (int i = 0; i < count; ++i)
        {
            const std::string pair (pairs[i]);
            const auto equals = pair.find ('=');

            if (equals == std::string::npos || ! isIdentifier (pair.substr (0, equals)))
                return fail ("expected <identifier>=<file>, got \"" + pair + "\"");

            const auto file = pair.substr (equals + 1);
            Bytes bytes;

            if (! readFile (file, bytes))
                return fail ("cannot read " + file);

            text += arrayDefinition ("char", pair.substr (0, equals), bytes);
        }

        if (! writeText (incPath, text))
            return fail ("cannot write " + incPath);

        return 0;
    }
}

int main (int argc, char** argv)
{
    if (argc == 4 && std::strcmp (argv[1], "firmware") == 0)
        return generateFirmware (argv[2], argv[3]);

    if (argc >= 4 && std::strcmp (argv[1], "embed") == 0)
        return embedFiles (argv[2], argc - 3, argv + 3);

    return usage();
}
