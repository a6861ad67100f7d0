#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/**
    What the command line asks for, read once by the application and handed
    down to whatever needs it. The command line is one string, the
    program's arguments each followed by a space, trimmed; an argument with a
    space in it arrives enclosed in double quotes.

    - "--file" (a whole word, any case): the rest of the line after its first
      occurrence, trimmed, is the path of an image file. A path enclosed whole
      in one pair of double quotes loses them.
    - "--autoupdate" (a whole word, any case): the unattended mode.
    - "--quit-on-failure" (a whole word, any case): with --autoupdate, a failed
      update, or no output to open, ends the program at once.
    - "--outputid N" and "--inputid N" (first occurrence, any case, read only in
      the unattended mode): N is a decimal integer after optional white space
      and sign; 0, a negative number or no number give output 1.
    - "--help", "--version", "--list-outputs" and "--check" (whole words, any
      case, before any --file, whose path they may be part of), and "-h" and
      "-V" (as they stand) for the first two: a tool that answers with no
      window; the first in that order wins.
    - "--json" (before any --file): --list-outputs, --check and an update
      without a window also write what they say as JSON on standard output.
    - "--no-window" (a whole word, any case, before any --file): the update
      without a window, unattended; --outputid is read as with --autoupdate.
    - "--output TEXT" (before any --file): the output whose identifier is TEXT,
      or whose listed name holds it, ignoring case; TEXT is the next argument
      (a quoted one loses its quotes).
    - "--wait SECONDS" (before any --file): an update without a window waits
      that long for its output to appear; a whole number of seconds.
    - "--repeat N" (before any --file): an update without a window updates
      pedal after pedal on the output --output names, N of them (0: until a
      stop); a whole number.
    - "--log PATH" (before any --file): an update without a window appends a
      record of each pedal's update to the file PATH.
    - Any other argument before --file that starts with '-', and is not the
      value of an option, is an option the program does not know: a window
      ignores it, an update without a window refuses to start.

    The arguments before --file are walked once, against the one table of the
    options (options(): each row's name, value, help text and what it does),
    which --help prints too; the whole-line searches above for --file,
    --autoupdate, --outputid and --inputid keep their own rules on top of the
    same words. A value that is
    missing, empty, another option, or not of its kind is one problem
    (valueProblem): an update without a window refuses to start on it, so that
    it never guesses what was meant; a window keeps the rules above.
*/
class CommandLineOptions
{
public:
    /** The tools that answer at once instead of starting the application; of
        several asked for, the first in this order wins. */
    enum class Tool { none, help, version, listOutputs, check };

    /** What follows an option. */
    enum class Value
    {
        none,           ///< nothing: a switch
        restOfLine,     ///< the rest of the command line (--file's path), read before the walk
        text,           ///< any text that is not empty and not another option
        whole,          ///< a whole number, 0 or more (seconds, pedals)
        outputNumber,   ///< a whole number from 1 (read, without a window, in this form only)
        number          ///< a decimal number as readNumber reads it; never refused
    };

    /** One option the program takes: a row of options(). */
    struct Option
    {
        const char* name;           ///< the long form, matched in any case
        const char* shortName;      ///< matched as it stands, case and all; nullptr when none
        Value value;
        const char* valueName;      ///< the value's word in the help ("PATH"); nullptr for a switch
        const char* wanted;         ///< what the value must be, as a refusal says it; nullptr where the kind says it all
        const char* help;           ///< one paragraph, unwrapped; nullptr for an option the help leaves out

        /** What the option does to the options read so far, each time it
            stands on the command line before --file. value: what follows it
            as it stands (quotes and all), when the option takes one and it
            does for it; nullptr otherwise. */
        void (*read) (CommandLineOptions&, const juce::String* value);
    };

    /** The program's options, all of them, in the order --help lists them:
        the one list that the parser walks, --help prints, and the manual page
        and the bash, zsh and fish completions name. */
    static const std::vector<Option>& options();

    Tool tool = Tool::none;
    bool fileNamed = false;
    juce::String path;
    bool autoupdate = false;
    bool quitOnFailure = false;
    int outputNumber = 1;
    bool outputNumberGiven = false;     // --outputid stands before any --file
    int inputNumber = 0;
    bool noWindow = false;
    bool json = false;                  // --json: JSON lines on standard output
    juce::String outputText;            // --output's; empty when not given
    int waitSeconds = 0;                // --wait's; 0 when not given
    bool repeatGiven = false;           // --repeat N: pedal after pedal
    int repeatCount = 0;                // its N; 0: until a stop
    juce::String logPath;               // --log's; empty when not given
    juce::StringArray unknownOptions;   // as they stand on the command line
    juce::String valueProblem;          // the first option whose value is missing or wrong; empty when none

    /** Whether the run updates by itself (--autoupdate or --no-window). */
    bool isUnattended() const noexcept  { return autoupdate || noWindow; }

    static CommandLineOptions parse (const juce::String& commandLine);

    /** The decimal integer at the start of text: white space skipped, an optional
        sign, the digits up to the first other character; 0 without digits.
        Values beyond the int range saturate. */
    static int readNumber (const juce::String& text);

    /** path without the one pair of double quotes that encloses it whole, if any. */
    static juce::String unquote (const juce::String& path);

private:
    /** The options read argument by argument, each by its row's read: the
        tools, --no-window, --quit-on-failure, --output's text, --wait's
        seconds, whether --outputid was given; then the problems with values
        and the unknown options. */
    static void readArguments (const juce::String& beforeFile, CommandLineOptions& o);
};
