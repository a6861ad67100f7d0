/*
 * Answers the command-line options that need no window, and words the complaints about options
 * that cannot be honoured. Nothing here prints or ends the program: texts go back as return values
 * or through the output and errors parameters, with an exit status beside them. run picks the
 * answer from options.tool; its check branch passes through checkImage, which takes a named file
 * from loadNamedImage or the built-in image. The functions are static and share no state, so no
 * order of calls binds them, but refusal expects the reason that problemOf or windowProblemOf
 * words.
 */
#include "ui/CommandLineTool.h"

#include "firmware/FirmwareBaseClass.h"
#include "firmware/FirmwareFormFileClass.h"
#include "firmware/FirmwareImageCheck.h"
#include "firmware/TamselDelayFirmwareClass.h"
#include "devices/MidiDeviceLayer.h"
#include "devices/VisibleText.h"
#include "ui/ExitStatus.h"
#include "ui/ImageReport.h"
#include "ui/JsonLines.h"
#include "ui/OutputChoice.h"
#include "devices/Utf8Text.h"

// For example, the arguments --output, My Synth and an empty one give: --output "My Synth" "". An
// argument that has a space but already begins with a quote mark is left as it is, so it does not
// get a second pair.
juce::String CommandLineTool::joinArguments (int argc, const char* const* argv)
{
    juce::String line;

    // Starts at 1 because argv[0] is the program itself, not an argument. With argc 0 or 1 the
    // result is an empty string.
    for (int i = 1; i < argc; ++i)
    {
        // Read strictly: bytes that are not UTF-8 become U+FFFD here, before
        // any of JUCE's String calls sees them (see Utf8Text).
        const auto arg = Utf8Text::fromBytes (argv[i]);

        // An empty argument (a shell variable that is empty, say) stays on the
        // line as "", so that an option whose value it is can tell.
        line << (arg.isEmpty() || (arg.containsChar (' ') && ! arg.isQuotedString()) ? arg.quoted ('"') : arg) << ' ';
    }

    // Drops the space the loop leaves after the last argument. An empty last argument survives,
    // since it stands there as two quote marks.
    return line.trim();
}

juce::String CommandLineTool::joinArguments()
{
    return juce::JUCEApplicationBase::getCommandLineParameters();
}

namespace
{
    /** The columns a line of the help may take: those of an 80-column
        terminal, less one, so that no terminal wraps it. */
    constexpr int helpWidth = 79;

    /** pieces, each kept whole, one space between two, in lines of at most
        helpWidth columns: the first begins with start, the others with indent
        spaces. A piece wider than a line has a line of its own. */
    juce::String wrapped (const juce::StringArray& pieces, const juce::String& start, int indent)
    {
        // text holds the finished lines, line the one being filled; a line moves to text only once
        // the next piece does not fit.
        juce::String text, line = start;
        bool lineHasPiece = false;

        for (const auto& piece : pieces)
        {
            // The 1 is the space that would go before the piece: at 70 columns a piece of 8 still
            // fits (79), one of 9 starts a new line. Without the lineHasPiece test, an overlong
            // piece would first push out a line holding nothing but start or the indent.
            if (lineHasPiece && line.length() + 1 + piece.length() > helpWidth)
            {
                text << line << '\n';
                line = juce::String::repeatedString (" ", indent);
                lineHasPiece = false;
            }

            // The first piece on a line gets no space before it, because start and the indent
            // already bring their own spacing.
            line << (lineHasPiece ? " " : "") << piece;
            lineHasPiece = true;
        }

        // The last line is still in line and has to be added here. With no pieces at all, the
        // result is start alone and a line break.
        return text + line + "\n";
    }

    juce::String wrappedParagraph (const juce::String& paragraph, const juce::String& start = {}, int indent = 0)
    {
        // No quote characters are given, so text in quotes breaks at its spaces like the rest.
        return wrapped (juce::StringArray::fromTokens (paragraph, " ", {}), start, indent);
    }

    /** An option as the help's list names it: "-V, --version", "--file PATH". */
    juce::String label (const CommandLineOptions::Option& option)
    {
        // shortName and valueName may be null, and each then drops out together with its
        // separator; name must be set.
        return (option.shortName != nullptr ? juce::String (option.shortName) + ", " : juce::String())
               + option.name
               + (option.valueName != nullptr ? juce::String (" ") + option.valueName : juce::String());
    }
}

juce::String CommandLineTool::usage (const juce::String& programName)
{
    // The ways to run the program; a line breaks only between two pieces.
    const juce::StringArray forms[] = {
        { "[--autoupdate", "[--output TEXT | --outputid N]", "[--quit-on-failure]]", "[--file PATH]" },
        { "--no-window", "[--output TEXT | --outputid N]", "[--wait SECONDS]", "[--json]", "[--log PATH]",
          "[--file PATH]" },
        { "--no-window", "--output TEXT", "--repeat N", "[--log PATH]", "[--json]", "[--file PATH]" },
        { "--check", "[--json]", "[--file PATH]" },
        { "--list-outputs [--json]", "|", "--version", "|", "--help" },
    };

    juce::String text;

    for (const auto& form : forms)
    {
        // Only the first form finds text empty and gets "Usage: "; the others get seven spaces,
        // the same width, so the program names line up.
        const auto start = juce::String (text.isEmpty() ? "Usage: " : "       ") + programName + " ";
        // Continuation lines align under the first piece, but no deeper than 26 columns (79 / 3).
        // With veltrava-updater, start is 7 + 16 + 1 = 24 columns, so the indent is 24; a longer
        // name stops at 26 and leaves room for the pieces.
        text << wrapped (form, start, juce::jmin (start.length(), helpWidth / 3));
    }

    text << wrappedParagraph ("Installs new firmware on the Veltrava delay pedal, in its update mode, through "
                              "a MIDI output.")
         << "\n";

    const auto& options = CommandLineOptions::options();
    int column = 0;

    // A first pass over the options finds the column where the help texts begin: two spaces of
    // indent, the widest label, two spaces of gap. If "-V, --version" (13) were the widest, that
    // would be 17. Options without help are skipped here and below, so they cannot widen the
    // column unseen.
    for (const auto& option : options)
        if (option.help != nullptr)
            column = juce::jmax (column, 2 + label (option).length() + 2);

    for (const auto& option : options)
        if (option.help != nullptr)
            text << wrappedParagraph (option.help, ("  " + label (option)).paddedRight (' ', column), column);

    // These numbers are plain text, not taken from ExitStatus, so a change there has to be made
    // here too.
    return text
           + "\n"
           + wrappedParagraph ("Exit status with --autoupdate or --no-window: 0 an update completed; 1 the update "
                               "failed; 2 the window was closed while an update ran; 3 no update ran (no MIDI output "
                               "could be opened or named, the --file could not be sent, or it was stopped before it "
                               "began); 4 another copy of the updater is running, nothing was sent; 5 the run could "
                               "not start as asked, nothing was sent (an option unknown, or its value missing or "
                               "wrong; no display for the window; --json, --log or --repeat where the window would "
                               "open; a log that cannot be written), or an update's record could not be written to "
                               "the log. A run that a signal stopped ends by that signal, as the shell sees it: 130 "
                               "for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP. --check and --list-outputs: as above. "
                               "Otherwise, 0.");
}

juce::String CommandLineTool::versionText()
{
    // Built only to be asked for its version and revision, so the text follows the image that is
    // compiled in.
    const TamselDelayFirmwareClass builtIn;
    return juce::String ("Veltrava firmware updater ") + JUCE_APPLICATION_VERSION_STRING
           + "; built-in firmware " + FirmwareBaseClass::versionWithRevision (builtIn.getVersion(), builtIn.getRevision())
           + "\n";
}

// run takes these two steps itself, because it also needs the list for the JSON line and the exit
// status.
juce::String CommandLineTool::listOutputs (MidiDeviceLayer& layer)
{
    return OutputChoice::describe (OutputChoice::readOutputs (layer));
}

juce::String CommandLineTool::programName()
{
    const auto name = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
    return name.isNotEmpty() ? name : juce::String ("veltrava-updater");
}

juce::String CommandLineTool::problemOf (const CommandLineOptions& options)
{
    // Unknown options are told before a bad value, and all of them at once; a value problem shows
    // only when every option is known.
    if (! options.unknownOptions.isEmpty())
        return "unknown option " + options.unknownOptions.joinIntoString (" ");

    return options.valueProblem;
}

juce::String CommandLineTool::windowProblemOf (const CommandLineOptions& options)
{
    juce::StringArray given;

    if (options.json)                   given.add ("--json");
    if (options.logPath.isNotEmpty())   given.add ("--log");
    if (options.repeatGiven)            given.add ("--repeat");

    if (given.isEmpty())
        return {};

    // The verb and the pronoun follow the count: --json alone gives "--json is ... heed it",
    // --json with --repeat gives "--json and --repeat are ... heed them".
    return given.joinIntoString (" and ") + (given.size() == 1 ? " is" : " are")
           + " only for an update without a window (--no-window), and the window would not heed "
           + (given.size() == 1 ? "it" : "them");
}

juce::String CommandLineTool::refusal (const juce::String& why, bool ofTheCommandLine)
{
    // The full stop is added here, so why must come without one.
    return programName() + ": " + why
           + (ofTheCommandLine ? ". Nothing was sent; --help lists the options." : ". Nothing was sent.");
}

std::unique_ptr<FirmwareBaseClass> CommandLineTool::loadNamedImage (const CommandLineOptions& options, juce::String& problem)
{
    auto image = FirmwareFormFileClass::loadImageOrNothing (options.path, problem);

    // Looked at only after loading has failed, so a file whose real name contains " --" still
    // loads without remark. For the path "fw.syx --json --log a.txt" the added line quotes "--json
    // --log a.txt".
    if (image == nullptr && options.path.contains (" --"))
        problem << "\n--file takes the rest of the command line as its path, so it must come last: \""
                << options.path.fromFirstOccurrenceOf (" --", true, false).trim() << "\" was read as part of the path.";

    return image;
}

int CommandLineTool::checkImage (const CommandLineOptions& options, juce::String& output, juce::String& errors)
{
    std::unique_ptr<FirmwareBaseClass> image;
    juce::String source, problem;

    if (options.fileNamed)
    {
        source = options.path;
        image = loadNamedImage (options, problem);
    }
    else
    {
        // As an update without a window takes it.
        image = TamselDelayFirmwareClass::forUpdate (true);
        // The built-in image is checked here, while a file's problem comes from the loader.
        const auto checked = FirmwareImageCheck::check (image->getCodePtr(), image->getSize());

        if (! checked.isValid())
        {
            problem = "The built-in image is damaged: " + checked.describe() + ".";
            // Letting the image go makes a null pointer the one sign of failure for both sources,
            // which the test below relies on.
            image.reset();
        }
    }

    if (image == nullptr)
    {
        // The problem can run to several lines, as loadNamedImage may add one.
        errors = VisibleText::ofLines (problem) + "\n";

        // With --json a failure is told twice: in words on errors, and as a JSON line on output,
        // so a script reading standard output gets a line either way.
        if (options.json)
            output = JsonLines::line (JsonLines::invalidImage (JsonLines::imageSource (options), problem)) + "\n";

        return ExitStatus::noTransfer;
    }

    const auto facts = ImageReport::of (*image);

    if (options.json)
    {
        output = JsonLines::line (JsonLines::validImage (facts, JsonLines::imageSource (options))) + "\n";
    }
    else
    {
        output = ImageReport::describe (facts, options.fileNamed
                                                 ? VisibleText::of (source)
                                                 : "built-in, " + image->getProduct() + " firmware "
                                                     + FirmwareBaseClass::versionWithRevision (image->getVersion(),
                                                                                               image->getRevision()));
    }

    return ExitStatus::completedOrInteractive;
}

// Each branch sets only the texts it has; errors stays as the caller passed it when nothing went
// wrong, so both strings should come in empty.
std::optional<int> CommandLineTool::run (const CommandLineOptions& options, juce::String& output, juce::String& errors,
                                         MidiDeviceLayer* layer)
{
    switch (options.tool)
    {
        case CommandLineOptions::Tool::help:
        {
            output = usage (programName());
            return ExitStatus::completedOrInteractive;
        }

        case CommandLineOptions::Tool::version:
            output = versionText();
            return ExitStatus::completedOrInteractive;

        case CommandLineOptions::Tool::listOutputs:
        {
            // The current layer is asked for only when the caller passed none.
            auto& devices = layer != nullptr ? *layer : MidiDeviceLayer::getCurrent();
            const auto outputs = OutputChoice::readOutputs (devices);
            // Set even when the list is empty, so --json still gives its line beside the message
            // on errors.
            output = options.json ? JsonLines::line (JsonLines::outputs (outputs)) + "\n"
                                  : OutputChoice::describe (outputs);

            if (! outputs.isEmpty())
                return ExitStatus::completedOrInteractive;

            // An empty reason means MIDI works and simply has no output, which counts as an answer
            // and not as a failure.
            const auto why = devices.whyNoMidi();
            errors = OutputChoice::noOutputsText (why) + "\n";
            return why.isEmpty() ? ExitStatus::completedOrInteractive : ExitStatus::noMidiSystem;
        }

        case CommandLineOptions::Tool::check:
            return checkImage (options, output, errors);

        case CommandLineOptions::Tool::none:
            break;
    }

    return std::nullopt;
}
