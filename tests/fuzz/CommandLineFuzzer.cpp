// The command-line parsing on arbitrary strings.
//
// The input, split at its NUL bytes, is the program's argument list (at most
// 16 arguments). JUCE builds the command line from it exactly as it does for
// the program (JUCEApplicationBase::getCommandLineParameters, on juce_argv),
// and CommandLineOptions::parse reads it. Arguments hold any characters: the
// input's bytes are read as UTF-8, each broken sequence standing for U+FFFD.
// (JUCE 7.0.5 itself reads past the end of a broken UTF-8 sequence at the end
// of a string, so argv is not handed to it raw.) Properties:
//   - on the whole argument list: an output number of at least 1, and none but
//     1 (and no input number) outside the unattended modes (--autoupdate,
//     --no-window); no negative wait; a named path is a
//     piece of the command line;
//   - "--file" followed by the first argument P gives P back as the path,
//     whatever it holds, when P is trimmed and neither starts nor ends with a
//     quote (JUCE adds quotes only where none are, so such an argument is
//     ambiguous on the command line);
//   - "--autoupdate --outputid" followed by P gives the number a plain
//     reference reader finds in the text after the option, or 1.

#include "FuzzSupport.h"

#include "ui/CommandLineOptions.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace juce
{
    // Defined by juce_core for the program's entry point; set here the same way.
    extern const char* const* juce_argv;
    extern int juce_argc;
}

namespace
{
    /** The command line that JUCE builds for a program started with these arguments. */
    juce::String commandLineFor (const std::vector<std::string>& args)
    {
        std::vector<const char*> argv { "veltrava" };

        for (auto& a : args)
            argv.push_back (a.c_str());

        const auto* const savedArgv = juce::juce_argv;
        const auto savedArgc = juce::juce_argc;

        juce::juce_argv = argv.data();
        juce::juce_argc = static_cast<int> (argv.size());
        auto line = juce::JUCEApplicationBase::getCommandLineParameters();
        juce::juce_argv = savedArgv;
        juce::juce_argc = savedArgc;

        return line;
    }

    /** The bytes as UTF-8, with U+FFFD for every byte that does not begin a
        valid sequence (overlong forms, surrogates and values past U+10FFFF included). */
    std::string validUtf8 (const std::string& bytes)
    {
        std::string out;
        size_t i = 0;

        while (i < bytes.size())
        {
            const auto b = static_cast<uint8_t> (bytes[i]);
            const size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
            bool valid = length > 0 && i + length <= bytes.size();
            uint32_t c = length == 1 ? b : length == 2 ? (b & 0x1Fu) : length == 3 ? (b & 0x0Fu) : (b & 0x07u);

            for (size_t k = 1; valid && k < length; ++k)
            {
                const auto next = static_cast<uint8_t> (bytes[i + k]);
                valid = (next & 0xC0) == 0x80;
                c = (c << 6) | (next & 0x3Fu);
            }

            static constexpr uint32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
            valid = valid && c >= smallest[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);

            if (valid)
            {
                out.append (bytes, i, length);
                i += length;
            }
            else
            {
                out += "\xEF\xBF\xBD";
                ++i;
            }
        }

        return out;
    }

    bool isAsciiSpace (juce::juce_wchar c)
    {
        return c == ' ' || (c >= 9 && c <= 13);
    }

    /** A decimal integer at the start of text: ASCII white space, an optional
        sign, ASCII digits; saturated to the int range; 0 without digits. */
    int referenceNumber (const juce::String& text)
    {
        auto t = text.getCharPointer();

        while (isAsciiSpace (*t))
            ++t;

        bool negative = false;

        if (*t == '-' || *t == '+')
            negative = (*t++ == '-');

        long long value = 0;

        for (; *t >= '0' && *t <= '9'; ++t)
            value = std::min (value * 10 + (*t - '0'), 10000000000LL);     // far past either bound

        if (negative)
            value = -value;

        return static_cast<int> (std::max<long long> (INT_MIN, std::min<long long> (INT_MAX, value)));
    }

    void checkAnyArguments (const std::vector<std::string>& args)
    {
        const auto line = commandLineFor (args);
        const auto o = CommandLineOptions::parse (line);

        FUZZ_CHECK (o.outputNumber >= 1);
        FUZZ_CHECK (o.waitSeconds >= 0);
        FUZZ_CHECK (o.quitOnFailure == false || o.autoupdate);

        // --autoupdate or --no-window.
        if (! o.isUnattended())
        {
            FUZZ_CHECK (o.outputNumber == 1);
            FUZZ_CHECK (o.inputNumber == 0);
        }

        if (o.fileNamed)
            FUZZ_CHECK (line.contains (o.path));
        else
            FUZZ_CHECK (o.path.isEmpty());
    }

    void checkFileRoundTrip (const std::string& p)
    {
        const auto path = juce::String (juce::CharPointer_UTF8 (p.c_str()));

        if (path.isEmpty() || path != path.trim() || path.startsWithChar ('"') || path.startsWithChar ('\'')
             || path.endsWithChar ('"'))
            return;

        const auto o = CommandLineOptions::parse (commandLineFor ({ "--file", p }));
        FUZZ_CHECK (o.fileNamed);
        FUZZ_CHECK (o.path == path);
    }

    void checkOutputNumber (const std::string& p)
    {
        const auto line = commandLineFor ({ "--autoupdate", "--outputid", p });
        const auto o = CommandLineOptions::parse (line);

        const int n = referenceNumber (line.fromFirstOccurrenceOf ("--outputid ", false, true));

        FUZZ_CHECK (o.autoupdate);
        FUZZ_CHECK (o.outputNumber == (n > 0 ? n : 1));
        FUZZ_CHECK (CommandLineOptions::readNumber (juce::String (juce::CharPointer_UTF8 (p.c_str())))
                      == referenceNumber (juce::String (juce::CharPointer_UTF8 (p.c_str()))));
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::vector<std::string> args (1);

    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] != 0)
            args.back().push_back (static_cast<char> (data[i]));
        else if (args.size() < 16)
            args.emplace_back();
    }

    for (auto& a : args)
        a = validUtf8 (a);

    checkAnyArguments (args);
    checkFileRoundTrip (args.front());
    checkOutputNumber (args.front());
    return 0;
}
