/*
 * Turns the command line, one string, into a CommandLineOptions value. parse cuts the line at
 * --file, whose path runs to the end, and readArguments walks what stands before it:
 * splitArguments makes the arguments, optionNamed finds each one's row in the table, problemWith
 * judges the value, and the row's read stores it. Nothing is thrown or printed for bad input; the
 * first bad value and the unknown options are recorded in the result for the caller to act on. The
 * numbers of --inputid and --outputid are read last, from the whole line, because whether they
 * count depends on switches that the walk has set.
 */
#include "ui/CommandLineOptions.h"

#include <limits>

// Never fails: "12ab" gives 12, and "ab", a lone "-" or an empty text gives 0. White space is
// skipped only before the sign, so "- 5" gives 0 as well.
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
    // One more than the largest int, so that the smallest int, whose magnitude is one larger, can
    // still be reached with a minus sign.
    constexpr long long limit = static_cast<long long> (std::numeric_limits<int>::max()) + 1;

    while (t.isDigit())
    {
        // Capped at every digit, so value stays at 2147483648 or less and the next multiplication
        // by ten cannot overflow, however many digits follow.
        value = juce::jmin (limit, value * 10 + (long long) (*t - '0'));
        ++t;
    }

    if (negative)
        value = -value;

    // Only a positive number at the cap still needs clipping: "99999999999" stops at 2147483648
    // and gives 2147483647, while with a minus sign it gives -2147483648, which fits.
    return static_cast<int> (juce::jlimit ((long long) std::numeric_limits<int>::min(),
                                           (long long) std::numeric_limits<int>::max(), value));
}

// Takes off one pair only, and only when both ends have a quote: "a b" in quotes has length 5, and
// characters 1 to 3 are kept. The length test keeps a single quote character from counting as both
// ends.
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
    using Option = CommandLineOptions::Option;
    using Value = CommandLineOptions::Value;
    using Tool = CommandLineOptions::Tool;

    /** Asks for tool; of several, the first in Tool's order wins, wherever each stands. */
    void askFor (CommandLineOptions& o, Tool tool)
    {
        // none is the lowest value of Tool, so it needs its own test; otherwise no tool could ever
        // replace it. With --check before --help, help is lower than check and takes its place;
        // the other way round, help stays.
        if (o.tool == Tool::none || tool < o.tool)
            o.tool = tool;
    }
}

// The table is built on the first call and lives until the process ends, so the pointers to its
// rows that optionNamed gives out stay valid. The lambdas must capture nothing, as read is a plain
// function pointer.
const std::vector<CommandLineOptions::Option>& CommandLineOptions::options()
{
    using O = CommandLineOptions;
    using V = const juce::String*;

    static const std::vector<Option> table {
        { "--autoupdate", nullptr, Value::none, nullptr, nullptr,
          "update unattended: open the output that --output or --outputid names, send the image at once (the "
          "built-in one at the faster pace), and end when the update has completed; where no display can be "
          "opened, as --no-window",
          [] (O& o, V) { o.autoupdate = true; } },

        { "--no-window", nullptr, Value::none, nullptr, nullptr,
          "update unattended with no window, from a terminal or a script: the progress on standard error, one "
          "line redrawn on a terminal, a line at every 10 % elsewhere; with no output named, the one output that "
          "is a device's own port (\"hardware\" in --list-outputs), else nothing is sent; Ctrl-C stops after the "
          "message being sent, once the pedal has taken what was sent (a second Ctrl-C: at once); several may run "
          "at once, each on its own output",
          [] (O& o, V) { o.noWindow = true; } },

        { "--output", nullptr, Value::text, "TEXT", nullptr,
          "with --autoupdate or --no-window: the output whose identifier is TEXT, or whose name as --list-outputs "
          "shows it holds it (any case); it must name just one; it wins over --outputid",
          [] (O& o, V value)
          {
              // The first value that is accepted wins; a later --output changes nothing.
              if (value != nullptr && o.outputText.isEmpty())
                  o.outputText = unquote (*value);
          } },

        { "--wait", nullptr, Value::whole, "SECONDS", "a whole number of seconds",
          "with --no-window (or --autoupdate where no display opens): wait that long for the output to appear and "
          "open (a pedal plugged in after the start)",
          [] (O& o, V value)
          {
              // Here the last accepted value wins. A refused one arrives as nullptr and leaves the
              // earlier number in place.
              if (value != nullptr)
                  o.waitSeconds = readNumber (*value);
          } },

        // The number itself is read from the whole line, in the unattended mode only.
        { "--outputid", nullptr, Value::outputNumber, "N",
          "an output's number (1 or more, as --list-outputs counts them)",
          "with --autoupdate or --no-window: the output's number, as --list-outputs counts them (with "
          "--autoupdate, 1 by default)",
          [] (O& o, V) { o.outputNumberGiven = true; } },

        { "--repeat", nullptr, Value::whole, "N", "a whole number of pedals (0: until Ctrl-C)",
          "with --no-window and --output: pedal after pedal, N of them (0: until Ctrl-C): wait for an output that "
          "--output matches, update it, wait until it has gone, then wait for the next; Ctrl-C stops the pedal "
          "being updated after a whole message, or ends the wait at once; the status is that of the first pedal "
          "whose update did not complete",
          [] (O& o, V value)
          {
              // The first accepted count wins. repeatGiven has to mark it, because 0 is a valid
              // count and cannot stand for "not given".
              if (value != nullptr && ! o.repeatGiven)
              {
                  o.repeatGiven = true;
                  o.repeatCount = readNumber (*value);
              }
          } },

        { "--log", nullptr, Value::text, "PATH", nullptr,
          "with --no-window: append a record of each update to PATH, one JSON object a line (the output, the "
          "image's SHA-256, the messages the pedal took, the time, its longest pause, the outcome); synced after "
          "each; 5 if it cannot be written",
          [] (O& o, V value)
          {
              if (value != nullptr && o.logPath.isEmpty())
                  o.logPath = unquote (*value);
          } },

        // Kept only with --autoupdate, which parse() knows once the whole line is read.
        { "--quit-on-failure", nullptr, Value::none, nullptr, nullptr,
          "with --autoupdate: when the update fails, or no output opens, end at once instead of waiting for the "
          "window to be closed; a --file that cannot be sent ends it with 3, and nothing is sent",
          [] (O& o, V) { o.quitOnFailure = true; } },

        // Its path is the rest of the line, which parse() reads before the walk.
        { "--file", nullptr, Value::restOfLine, "PATH", nullptr,
          "send the image in PATH (the rest of the line is the path)",
          [] (O&, V) {} },

        { "--check", nullptr, Value::none, nullptr, nullptr,
          "check the image (the built-in one, or --file's) as an update would, and print its messages, bytes, "
          "largest message, SHA-256 and the time at each pace; sends nothing; 0 when it would be sent, 3 when not",
          [] (O& o, V) { askFor (o, Tool::check); } },

        { "--list-outputs", nullptr, Value::none, nullptr, nullptr,
          "list the MIDI outputs: number, name, identifier, and \"hardware\" for a device's own port (the "
          "pedal's), \"software\" for any other; 1 when the system's MIDI cannot be reached",
          [] (O& o, V) { askFor (o, Tool::listOutputs); } },

        { "--json", nullptr, Value::none, nullptr, nullptr,
          "with --list-outputs, --check or --no-window: also write JSON on standard output, one object a line; "
          "the manual page describes the format",
          [] (O& o, V) { o.json = true; } },

        { "--version", "-V", Value::none, nullptr, nullptr,
          "print the version",
          [] (O& o, V) { askFor (o, Tool::version); } },

        { "--help", "-h", Value::none, nullptr, nullptr,
          "print this help",
          [] (O& o, V) { askFor (o, Tool::help); } },

        // Taken, and without effect, for the scripts of earlier versions; the
        // help leaves it out. Its number is read from the whole line.
        { "--inputid", nullptr, Value::number, "N", nullptr, nullptr,
          [] (O&, V) {} },
    };

    return table;
}

namespace
{
    // Gives the row for an argument, or nullptr. The whole argument must match, so "--output=x"
    // names no option, and "-v" is not "-V".
    const Option* optionNamed (const juce::String& argument)
    {
        for (auto& option : CommandLineOptions::options())
            if (argument.equalsIgnoreCase (option.name)
                || (option.shortName != nullptr && argument == option.shortName))
                return &option;

        return nullptr;
    }

    bool isWholeNumber (const juce::String& text)
    {
        // containsOnly is true for an empty text, hence the first test. Signs and spaces are
        // refused here although readNumber would take them.
        return text.isNotEmpty() && text.containsOnly ("0123456789");
    }

    /** Why value does not do for the option, or nothing when it does. value is
        nullptr when the command line ends after the option. */
    juce::String problemWith (const Option& option, const juce::String* value)
    {
        const auto name = juce::String (option.name);

        if (value == nullptr)
            return name + " needs a value, and none follows it";

        // The quotes are taken off for the tests of content, so a quoted value that holds nothing
        // but spaces counts as empty.
        const auto text = CommandLineOptions::unquote (*value);

        if (text.trim().isEmpty())
            return name + "'s value is empty";

        // Tested with the quotes still on: a quoted text that begins with two dashes is therefore
        // accepted as a value. The look-up in the table also catches the short forms, such as -h,
        // which the test for two dashes would miss.
        if (optionNamed (*value) != nullptr || value->startsWith ("--"))
            return name + " needs a value, but " + *value + " follows it, which is an option";

        // 0 will do for a whole number, such as --repeat 0, but not for an output number, which
        // starts at 1.
        const auto wrong = (option.value == Value::whole && ! isWholeNumber (text))
                        || (option.value == Value::outputNumber
                              && (! isWholeNumber (text) || CommandLineOptions::readNumber (text) < 1));

        if (wrong)
            return name + " needs " + option.wanted + ", and \"" + text + "\" is not one";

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

            // Spaces count as part of the argument only inside a quote that opens it. A quote
            // further in is an ordinary character, and one that is never closed runs to the end of
            // the line.
            if (*t == '"')
            {
                ++t;

                while (! t.isEmpty() && *t != '"')
                    ++t;

                if (! t.isEmpty())
                    ++t;
            }

            // Takes the whole of an unquoted argument, or whatever follows a closing quote without
            // a space, which stays in the same argument.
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
        const auto* option = optionNamed (argument);

        if (option == nullptr)
        {
            // Arguments without a leading dash are passed over silently.
            if (argument.startsWithChar ('-'))
                o.unknownOptions.add (argument);

            continue;
        }

        if (option->value == Value::none || option->value == Value::restOfLine)
        {
            option->read (o, nullptr);
            continue;
        }

        // Points into arguments, which must not change while the walk uses the pointer.
        const auto* value = i + 1 < arguments.size() ? &arguments.getReference (i + 1) : nullptr;
        const auto problem = option->value == Value::number ? juce::String() : problemWith (*option, value);

        // Keeps the first problem on the line; later ones are dropped.
        if (o.valueProblem.isEmpty())
            o.valueProblem = problem;

        // A value that is another option is read as that option; any other
        // ("--outputid -2" included) is no option.
        const auto taken = value != nullptr && optionNamed (*value) == nullptr;
        // read is called even when the value is refused, with nullptr, so that --outputid still
        // records that it was given.
        option->read (o, taken && problem.isEmpty() ? value : nullptr);

        // A refused value is skipped too: in "--outputid -2" the -2 is reported as a bad value and
        // not a second time as an unknown option. In "--wait --json" nothing is skipped, and
        // --json takes effect on the next turn.
        if (taken)
            ++i;
    }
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
        // Trimmed before the quotes come off, since a space after the closing quote would keep
        // unquote from seeing the pair. fileNamed tells a --file with nothing after it from no
        // --file at all.
        o.path = unquote (commandLine.fromFirstOccurrenceOf ("--file", false, true).trim());
    }

    o.autoupdate = commandLine.containsWholeWordIgnoreCase ("--autoupdate");
    o.outputNumber = 1;
    readArguments (beforeFile, o);
    // Decided only after the walk, so the two switches may stand in either order.
    o.quitOnFailure = o.quitOnFailure && o.autoupdate;

    // Must follow readArguments, which sets noWindow.
    if (o.isUnattended())
    {
        if (commandLine.containsIgnoreCase ("--inputid "))
            o.inputNumber = readNumber (commandLine.fromFirstOccurrenceOf ("--inputid ", false, true));

        if (commandLine.containsIgnoreCase ("--outputid "))
        {
            // The rest of the line can be passed as it is, because readNumber stops at the first
            // character after the digits: "3 --json" gives 3.
            const int n = readNumber (commandLine.fromFirstOccurrenceOf ("--outputid ", false, true));

            // 0, a negative number or no number leaves output 1 in place.
            if (n > 0)
                o.outputNumber = n;
        }
    }

    return o;
}
