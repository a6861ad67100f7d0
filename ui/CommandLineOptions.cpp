#include "ui/CommandLineOptions.h"

#include <limits>

int CommandLineOptions::readNumber (const juce::String& text)
{
    auto t = text.getCharPointer();

    while (t.isWhitespace())
        ++t;

    bool negative = false;

    if (*t == '-' || *t == '+')
    {
        negative = (*t == '-');
        ++t;
    }

    long long value = 0;
    constexpr long long limit = static_cast<long long> (std::numeric_limits<int>::max()) + 1;

    while (t.isDigit())
    {
        value = juce::jmin (limit, value * 10 + (long long) (*t - '0'));
        ++t;
    }

    if (negative)
        value = -value;

    return static_cast<int> (juce::jlimit ((long long) std::numeric_limits<int>::min(),
                                           (long long) std::numeric_limits<int>::max(), value));
}

juce::String CommandLineOptions::unquote (const juce::String& path)
{
    // JUCE encloses an argument that holds a space in double quotes, as they
    // are, without escaping any quote inside it.
    if (path.length() >= 2 && path.startsWithChar ('"') && path.endsWithChar ('"'))
        return path.substring (1, path.length() - 1);

    return path;
}

CommandLineOptions CommandLineOptions::parse (const juce::String& commandLine)
{
    CommandLineOptions o;

    // Everything after --file is its path, so the tools count only before it.
    const auto beforeFile = commandLine.containsWholeWordIgnoreCase ("--file")
                              ? commandLine.upToFirstOccurrenceOf ("--file", false, true)
                              : commandLine;

    o.tool = beforeFile.containsWholeWordIgnoreCase ("--help")         ? Tool::help
           : beforeFile.containsWholeWordIgnoreCase ("--version")      ? Tool::version
           : beforeFile.containsWholeWordIgnoreCase ("--list-outputs") ? Tool::listOutputs
                                                                       : Tool::none;

    if (commandLine.containsWholeWordIgnoreCase ("--file"))
    {
        o.fileNamed = true;
        o.path = unquote (commandLine.fromFirstOccurrenceOf ("--file", false, true).trim());
    }

    o.autoupdate = commandLine.containsWholeWordIgnoreCase ("--autoupdate");
    o.quitOnFailure = o.autoupdate && commandLine.containsWholeWordIgnoreCase ("--quit-on-failure");
    o.outputNumber = 1;

    if (o.autoupdate)
    {
        if (commandLine.containsIgnoreCase ("--inputid "))
            o.inputNumber = readNumber (commandLine.fromFirstOccurrenceOf ("--inputid ", false, true));

        if (commandLine.containsIgnoreCase ("--outputid "))
        {
            const int n = readNumber (commandLine.fromFirstOccurrenceOf ("--outputid ", false, true));

            if (n > 0)
                o.outputNumber = n;
        }
    }

    return o;
}
