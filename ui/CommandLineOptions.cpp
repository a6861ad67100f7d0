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

namespace
{
    const char* const knownOptions[] = { "--file", "--autoupdate", "--quit-on-failure", "--outputid", "--inputid",
                                         "--help", "--version", "--list-outputs", "--no-window", "--output", "--wait" };

    /** The arguments of a command line as JUCE joins them: separated by
        spaces, one that holds a space enclosed in double quotes (kept). */
    juce::StringArray splitArguments (const juce::String& line)
    {
        juce::StringArray arguments;
        auto t = line.getCharPointer();

        for (;;)
        {
            while (t.isWhitespace())
                ++t;

            if (t.isEmpty())
                return arguments;

            const auto start = t;

            if (*t == '"')
            {
                ++t;

                while (! t.isEmpty() && *t != '"')
                    ++t;

                if (! t.isEmpty())
                    ++t;
            }

            while (! t.isEmpty() && ! t.isWhitespace())
                ++t;

            arguments.add (juce::String (start, t));
        }
    }
}

void CommandLineOptions::readArguments (const juce::String& beforeFile, CommandLineOptions& o)
{
    const auto arguments = splitArguments (beforeFile);

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (argument.equalsIgnoreCase ("--output") || argument.equalsIgnoreCase ("--outputid")
            || argument.equalsIgnoreCase ("--inputid") || argument.equalsIgnoreCase ("--wait"))
        {
            // Its value, whatever it looks like ("--outputid -2" included).
            if (argument.equalsIgnoreCase ("--output") && o.outputText.isEmpty() && i + 1 < arguments.size())
                o.outputText = unquote (arguments[i + 1]);

            if (argument.equalsIgnoreCase ("--wait") && i + 1 < arguments.size())
                o.waitSeconds = juce::jmax (0, readNumber (arguments[i + 1]));

            ++i;
            continue;
        }

        if (! argument.startsWithChar ('-'))
            continue;

        bool known = false;

        for (auto* option : knownOptions)
            known = known || argument.equalsIgnoreCase (option);

        if (! known)
            o.unknownOptions.add (argument);
    }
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
    o.noWindow = beforeFile.containsWholeWordIgnoreCase ("--no-window");
    o.quitOnFailure = o.autoupdate && commandLine.containsWholeWordIgnoreCase ("--quit-on-failure");
    o.outputNumber = 1;
    readArguments (beforeFile, o);

    if (o.isUnattended())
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
