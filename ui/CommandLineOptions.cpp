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
    /** What follows an option. */
    enum class Value
    {
        none,           ///< nothing: a switch
        text,           ///< any text that is not empty and not another option
        whole,          ///< a whole number, 0 or more (seconds, pedals)
        outputNumber,   ///< a whole number from 1 (read, without a window, in this form only)
        number          ///< a decimal number as readNumber reads it; never refused
    };

    struct Option
    {
        const char* name;
        Value value;
        const char* shortName = nullptr;    ///< matched as it stands, case and all
    };

    // The program's options, all of them; --file's path is the rest of the line.
    const Option options[] = {
        { "--file",            Value::none },
        { "--autoupdate",      Value::none },
        { "--quit-on-failure", Value::none },
        { "--outputid",        Value::outputNumber },
        { "--inputid",         Value::number },
        { "--help",            Value::none, "-h" },
        { "--version",         Value::none, "-V" },
        { "--list-outputs",    Value::none },
        { "--check",           Value::none },
        { "--json",            Value::none },
        { "--no-window",       Value::none },
        { "--output",          Value::text },
        { "--wait",            Value::whole },
        { "--repeat",          Value::whole },
        { "--log",             Value::text },
    };

    const Option* optionNamed (const juce::String& argument)
    {
        for (auto& option : options)
            if (argument.equalsIgnoreCase (option.name)
                || (option.shortName != nullptr && argument == option.shortName))
                return &option;

        return nullptr;
    }

    bool isWholeNumber (const juce::String& text)
    {
        return text.isNotEmpty() && text.containsOnly ("0123456789");
    }

    /** Why value does not do for the option, or nothing when it does. value is
        nullptr when the command line ends after the option. */
    juce::String problemWith (const Option& option, const juce::String* value)
    {
        const auto name = juce::String (option.name);

        if (value == nullptr)
            return name + " needs a value, and none follows it";

        const auto text = CommandLineOptions::unquote (*value);

        if (text.trim().isEmpty())
            return name + "'s value is empty";

        if (optionNamed (*value) != nullptr || value->startsWith ("--"))
            return name + " needs a value, but " + *value + " follows it, which is an option";

        if (option.value == Value::whole && ! isWholeNumber (text))
            return name + (name == "--repeat" ? " needs a whole number of pedals (0: until Ctrl-C)"
                                              : " needs a whole number of seconds")
                        + ", and \"" + text + "\" is not one";

        if (option.value == Value::outputNumber && (! isWholeNumber (text) || CommandLineOptions::readNumber (text) < 1))
            return name + " needs an output's number (1 or more, as --list-outputs counts them), and \""
                     + text + "\" is not one";

        return {};
    }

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
    bool help = false, version = false, listOutputs = false, check = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        const auto* option = optionNamed (argument);

        if (option == nullptr)
        {
            if (argument.startsWithChar ('-'))
                o.unknownOptions.add (argument);

            continue;
        }

        const juce::String name (option->name);
        help = help || name == "--help";
        version = version || name == "--version";
        listOutputs = listOutputs || name == "--list-outputs";
        check = check || name == "--check";
        o.json = o.json || name == "--json";
        o.noWindow = o.noWindow || name == "--no-window";
        o.quitOnFailure = o.quitOnFailure || name == "--quit-on-failure";
        o.outputNumberGiven = o.outputNumberGiven || name == "--outputid";

        if (option->value == Value::none)
            continue;

        const auto* value = i + 1 < arguments.size() ? &arguments.getReference (i + 1) : nullptr;
        const auto problem = option->value == Value::number ? juce::String() : problemWith (*option, value);

        if (o.valueProblem.isEmpty())
            o.valueProblem = problem;

        // A value that is another option is read as that option; any other
        // ("--outputid -2" included) is no option.
        if (value == nullptr || optionNamed (*value) != nullptr)
            continue;

        ++i;

        if (problem.isEmpty() && name == "--output" && o.outputText.isEmpty())
            o.outputText = unquote (*value);

        if (problem.isEmpty() && name == "--wait")
            o.waitSeconds = readNumber (*value);

        if (problem.isEmpty() && name == "--repeat" && ! o.repeatGiven)
        {
            o.repeatGiven = true;
            o.repeatCount = readNumber (*value);
        }

        if (problem.isEmpty() && name == "--log" && o.logPath.isEmpty())
            o.logPath = unquote (*value);
    }

    o.tool = help          ? Tool::help
           : version       ? Tool::version
           : listOutputs   ? Tool::listOutputs
           : check         ? Tool::check
                           : Tool::none;
}

CommandLineOptions CommandLineOptions::parse (const juce::String& commandLine)
{
    CommandLineOptions o;

    // Everything after --file is its path, so the program's own options count only before it.
    const auto beforeFile = commandLine.containsWholeWordIgnoreCase ("--file")
                              ? commandLine.upToFirstOccurrenceOf ("--file", false, true)
                              : commandLine;

    if (commandLine.containsWholeWordIgnoreCase ("--file"))
    {
        o.fileNamed = true;
        o.path = unquote (commandLine.fromFirstOccurrenceOf ("--file", false, true).trim());
    }

    o.autoupdate = commandLine.containsWholeWordIgnoreCase ("--autoupdate");
    o.outputNumber = 1;
    readArguments (beforeFile, o);
    o.quitOnFailure = o.quitOnFailure && o.autoupdate;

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
