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
    return "Usage: " + programName + " [--autoupdate [--outputid N] [--quit-on-failure]] [--file PATH]\n"
           "       " + programName + " --list-outputs | --version | --help\n"
           "Installs new firmware on the Veltrava delay pedal, in its update mode, through\n"
           "a MIDI output.\n"
           "\n"
           "  --autoupdate       update unattended: open the output that --outputid names,\n"
           "                     send the image at once (the built-in one at the faster\n"
           "                     pace), and end when the update has completed\n"
           "  --outputid N       with --autoupdate: the output's number, as --list-outputs\n"
           "                     counts them (1 by default)\n"
           "  --quit-on-failure  with --autoupdate: when the update fails, or no output\n"
           "                     opens, end at once instead of waiting for the window to\n"
           "                     be closed; a --file that cannot be sent ends it with 3,\n"
           "                     and nothing is sent\n"
           "  --file PATH        send the image in PATH (the rest of the line is the path)\n"
           "  --list-outputs     list the MIDI outputs: number, name, identifier\n"
           "  --version          print the version\n"
           "  --help             print this help\n"
           "\n"
           "Exit status with --autoupdate: 0 an update completed; 1 the update failed;\n"
           "2 the program ended while an update ran, or it was stopped; 3 no update ran\n"
           "(no MIDI output could be opened, or the --file could not be sent); 4 another\n"
           "copy of the updater is running, nothing was sent. Without --autoupdate, 0.\n";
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
    const auto devices = layer.getOutputs();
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
