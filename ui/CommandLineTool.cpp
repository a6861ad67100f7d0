#include "ui/CommandLineTool.h"

#include "firmware/FirmwareBaseClass.h"
#include "firmware/TamselDelayFirmwareClass.h"
#include "devices/MidiDeviceLayer.h"
#include "transfer/MidiDeviceList.h"

juce::String CommandLineTool::joinArguments (int argc, const char* const* argv)
{
    juce::String line;

    for (int i = 1; i < argc; ++i)
    {
        const auto arg = juce::String (juce::CharPointer_UTF8 (argv[i]));
        line << (arg.containsChar (' ') && ! arg.isQuotedString() ? arg.quoted ('"') : arg) << ' ';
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
           "                 [--file PATH]\n"
           "       " + programName + " --list-outputs | --version | --help\n"
           "Installs new firmware on the Veltrava delay pedal, in its update mode, through\n"
           "a MIDI output.\n"
           "\n"
           "  --autoupdate       update unattended: open the output that --output or\n"
           "                     --outputid names, send the image at once (the built-in\n"
           "                     one at the faster pace), and end when the update has\n"
           "                     completed; where no display can be opened, as --no-window\n"
           "  --no-window        update unattended with no window, from a terminal or a\n"
           "                     script: the progress on standard error, one line redrawn\n"
           "                     on a terminal, a line at every 10 % elsewhere; Ctrl-C stops\n"
           "                     after the message being sent; several may run at once,\n"
           "                     each on its own output\n"
           "  --output TEXT      with --autoupdate or --no-window: the output whose\n"
           "                     identifier is TEXT, or whose name holds it (any case); it\n"
           "                     must name just one; it wins over --outputid\n"
           "  --wait SECONDS     with --no-window: wait that long for the output to appear\n"
           "                     (a pedal plugged in after the start)\n"
           "  --outputid N       with --autoupdate or --no-window: the output's number, as\n"
           "                     --list-outputs counts them (1 by default)\n"
           "  --quit-on-failure  with --autoupdate: when the update fails, or no output\n"
           "                     opens, end at once instead of waiting for the window to\n"
           "                     be closed; a --file that cannot be sent ends it with 3,\n"
           "                     and nothing is sent\n"
           "  --file PATH        send the image in PATH (the rest of the line is the path)\n"
           "  --list-outputs     list the MIDI outputs: number, name, identifier\n"
           "  --version          print the version\n"
           "  --help             print this help\n"
           "\n"
           "Exit status with --autoupdate or --no-window: 0 an update completed; 1 the\n"
           "update failed; 2 the program ended while an update ran, or it was stopped;\n"
           "3 no update ran (no MIDI output could be opened or named, or the --file could\n"
           "not be sent); 4 another copy of the updater is running, nothing was sent.\n"
           "5 nothing was sent, as the run could not start: an option it does not know\n"
           "with --no-window, or no display for the window. Otherwise, 0.\n";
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
    return listOutputs (layer.getOutputs());
}

juce::String CommandLineTool::listOutputs (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    const auto names = MidiDeviceList::namesAsListed (devices);
    juce::String text;

    for (int i = 0; i < devices.size(); ++i)
        text << (i + 1) << '\t' << names[i] << '\t' << devices.getReference (i).identifier << '\n';

    return text;
}

std::optional<int> CommandLineTool::run (const CommandLineOptions& options, juce::String& output, MidiDeviceLayer* layer)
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
            output = listOutputs (layer != nullptr ? *layer : MidiDeviceLayer::getCurrent());
            return 0;

        case CommandLineOptions::Tool::none:
            break;
    }

    return std::nullopt;
}
