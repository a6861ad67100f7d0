#include "ui/CommandLineTool.h"

#include "firmware/FirmwareBaseClass.h"
#include "firmware/FirmwareFormFileClass.h"
#include "firmware/FirmwareImageCheck.h"
#include "firmware/TamselDelayFirmwareClass.h"
#include "devices/MidiDeviceLayer.h"
#include "devices/VisibleText.h"
#include "ui/ImageReport.h"
#include "ui/JsonLines.h"
#include "ui/OutputChoice.h"
#include "devices/Utf8Text.h"

juce::String CommandLineTool::joinArguments (int argc, const char* const* argv)
{
    juce::String line;

    for (int i = 1; i < argc; ++i)
    {
        // Read strictly: bytes that are not UTF-8 become U+FFFD here, before
        // any of JUCE's String calls sees them (see Utf8Text).
        const auto arg = Utf8Text::fromBytes (argv[i]);

        // An empty argument (a shell variable that is empty, say) stays on the
        // line as "", so that an option whose value it is can tell.
        line << (arg.isEmpty() || (arg.containsChar (' ') && ! arg.isQuotedString()) ? arg.quoted ('"') : arg) << ' ';
    }

    return line.trim();
}

juce::String CommandLineTool::joinArguments()
{
    return juce::JUCEApplicationBase::getCommandLineParameters();
}

juce::String CommandLineTool::usage (const juce::String& programName)
{
    return "Usage: " + programName + " [--autoupdate [--output TEXT | --outputid N] [--quit-on-failure]]\n"
           "                 [--file PATH]\n"
           "       " + programName + " --no-window [--output TEXT | --outputid N] [--wait SECONDS]\n"
           "                 [--json] [--log PATH] [--file PATH]\n"
           "       " + programName + " --no-window --output TEXT --repeat N [--log PATH] [--json]\n"
           "                 [--file PATH]\n"
           "       " + programName + " --check [--json] [--file PATH]\n"
           "       " + programName + " --list-outputs [--json] | --version | --help\n"
           "Installs new firmware on the Veltrava delay pedal, in its update mode, through\n"
           "a MIDI output.\n"
           "\n"
           "  --autoupdate       update unattended: open the output that --output or\n"
           "                     --outputid names, send the image at once (the built-in\n"
           "                     one at the faster pace), and end when the update has\n"
           "                     completed; where no display can be opened, as --no-window\n"
           "  --no-window        update unattended with no window, from a terminal or a\n"
           "                     script: the progress on standard error, one line redrawn\n"
           "                     on a terminal, a line at every 10 % elsewhere; with no\n"
           "                     output named, the one output that is a device's own port\n"
           "                     (\"hardware\" in --list-outputs), else nothing is sent;\n"
           "                     Ctrl-C stops after the message being sent, once the pedal\n"
           "                     has taken what was sent (a second Ctrl-C: at once); several\n"
           "                     may run at once, each on its own output\n"
           "  --output TEXT      with --autoupdate or --no-window: the output whose\n"
           "                     identifier is TEXT, or whose name as --list-outputs shows\n"
           "                     it holds it (any case); it must name just one; it wins\n"
           "                     over --outputid\n"
           "  --wait SECONDS     with --no-window (or --autoupdate where no display opens):\n"
           "                     wait that long for the output to appear and open (a pedal\n"
           "                     plugged in after the start)\n"
           "  --outputid N       with --autoupdate or --no-window: the output's number, as\n"
           "                     --list-outputs counts them (with --autoupdate, 1 by\n"
           "                     default)\n"
           "  --repeat N         with --no-window and --output: pedal after pedal, N of\n"
           "                     them (0: until Ctrl-C): wait for an output that --output\n"
           "                     matches, update it, wait until it has gone, then wait\n"
           "                     for the next; Ctrl-C stops the pedal being updated after\n"
           "                     a whole message, or ends the wait at once; the status is\n"
           "                     that of the first pedal whose update did not complete\n"
           "  --log PATH         with --no-window: append a record of each update to PATH,\n"
           "                     one JSON object a line (the output, the image's SHA-256,\n"
           "                     the messages the pedal took, the time, its longest pause,\n"
           "                     the outcome); synced after each; 5 if it cannot be written\n"
           "  --quit-on-failure  with --autoupdate: when the update fails, or no output\n"
           "                     opens, end at once instead of waiting for the window to\n"
           "                     be closed; a --file that cannot be sent ends it with 3,\n"
           "                     and nothing is sent\n"
           "  --file PATH        send the image in PATH (the rest of the line is the path)\n"
           "  --check            check the image (the built-in one, or --file's) as an\n"
           "                     update would, and print its messages, bytes, largest\n"
           "                     message, SHA-256 and the time at each pace; sends\n"
           "                     nothing; 0 when it would be sent, 3 when not\n"
           "  --list-outputs     list the MIDI outputs: number, name, identifier, and\n"
           "                     \"hardware\" for a device's own port (the pedal's),\n"
           "                     \"software\" for any other; 1 when the system's MIDI\n"
           "                     cannot be reached\n"
           "  --json             with --list-outputs, --check or --no-window: also write\n"
           "                     JSON on standard output, one object a line; the manual\n"
           "                     page describes the format\n"
           "  -V, --version      print the version\n"
           "  -h, --help         print this help\n"
           "\n"
           "Exit status with --autoupdate or --no-window: 0 an update completed; 1 the\n"
           "update failed; 2 the program ended while an update ran, or it was stopped;\n"
           "3 no update ran (no MIDI output could be opened or named, the --file could not\n"
           "be sent, or it was stopped before it began); 4 another copy of the updater is\n"
           "running, nothing was sent. 5 nothing was sent, as the run could not start:\n"
           "without a window, an option it does not know or an option's value that is\n"
           "missing or wrong; with one, no display. --check and --list-outputs: as above.\n"
           "Otherwise, 0.\n";
}

juce::String CommandLineTool::versionText()
{
    const TamselDelayFirmwareClass builtIn;
    return juce::String ("Veltrava firmware updater ") + JUCE_APPLICATION_VERSION_STRING
           + "; built-in firmware " + FirmwareBaseClass::versionWithRevision (builtIn.getVersion(), builtIn.getRevision())
           + "\n";
}

juce::String CommandLineTool::listOutputs (MidiDeviceLayer& layer)
{
    return OutputChoice::describe (OutputChoice::readOutputs (layer));
}

const char* const CommandLineTool::programName = "Veltrava";

juce::String CommandLineTool::problemOf (const CommandLineOptions& options)
{
    if (! options.unknownOptions.isEmpty())
        return "unknown option " + options.unknownOptions.joinIntoString (" ");

    return options.valueProblem;
}

juce::String CommandLineTool::refusal (const juce::String& why, bool ofTheCommandLine)
{
    return juce::String (programName) + ": " + why
           + (ofTheCommandLine ? ". Nothing was sent; --help lists the options." : ". Nothing was sent.");
}

std::unique_ptr<FirmwareBaseClass> CommandLineTool::loadNamedImage (const CommandLineOptions& options, juce::String& problem)
{
    auto image = FirmwareFormFileClass::loadImageOrNothing (options.path, problem);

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
        const auto checked = FirmwareImageCheck::check (image->getCodePtr(), image->getSize());

        if (! checked.isValid())
        {
            problem = "The built-in image is damaged: " + checked.describe() + ".";
            image.reset();
        }
    }

    if (image == nullptr)
    {
        errors = VisibleText::ofLines (problem) + "\n";

        if (options.json)
            output = JsonLines::line (JsonLines::invalidImage (JsonLines::imageSource (options), problem)) + "\n";

        return 3;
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

    return 0;
}

std::optional<int> CommandLineTool::run (const CommandLineOptions& options, juce::String& output, juce::String& errors,
                                         MidiDeviceLayer* layer)
{
    switch (options.tool)
    {
        case CommandLineOptions::Tool::help:
        {
            const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
            output = usage (program.isNotEmpty() ? program : juce::String ("veltrava-updater"));
            return 0;
        }

        case CommandLineOptions::Tool::version:
            output = versionText();
            return 0;

        case CommandLineOptions::Tool::listOutputs:
        {
            auto& devices = layer != nullptr ? *layer : MidiDeviceLayer::getCurrent();
            const auto outputs = OutputChoice::readOutputs (devices);
            output = options.json ? JsonLines::line (JsonLines::outputs (outputs)) + "\n"
                                  : OutputChoice::describe (outputs);

            if (! outputs.isEmpty())
                return 0;

            const auto why = devices.whyNoMidi();
            errors = OutputChoice::noOutputsText (why) + "\n";
            return why.isEmpty() ? 0 : noMidiStatus;
        }

        case CommandLineOptions::Tool::check:
            return checkImage (options, output, errors);

        case CommandLineOptions::Tool::none:
            break;
    }

    return std::nullopt;
}
