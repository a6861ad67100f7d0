#pragma once

#include "ui/CommandLineOptions.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

class FirmwareBaseClass;
class MidiDeviceLayer;

/**
    The options that answer on standard output and end the program at once,
    with no window, before JUCE looks for a running copy (so they work while
    one runs, and need no display): --help, --version, --list-outputs and
    --check (CommandLineOptions::Tool). --check opens no output.

    Called by the program's entry point before the application starts.
*/
class CommandLineTool
{
public:
    /** The exit status and the texts to print, on standard output and on
        standard error, when the options ask for one of these tools; nothing
        when the application is to start. layer: where --list-outputs reads the
        outputs (not owned); nullptr for MidiDeviceLayer::getCurrent().

        --list-outputs ends with 1 where the system's MIDI cannot be reached
        (MidiDeviceLayer::whyNoMidi, said on standard error), else 0; with no
        output it says "There is no MIDI output." on standard error. --check
        ends with 0 when the image would be sent, 3 when not (why, as the
        window's box says it, on standard error). */
    static std::optional<int> run (const CommandLineOptions& options, juce::String& output, juce::String& errors,
                                   MidiDeviceLayer* layer = nullptr);

    /** The program's arguments as one command line, the way JUCE makes it: each
        followed by a space, one with a space in it enclosed in double quotes,
        the whole trimmed. Called with JUCE_MAIN_FUNCTION_ARGS: where the entry
        point gets no arguments (Windows), JUCE reads the system's command line. */
    static juce::String joinArguments (int argc, const char* const* argv);
    static juce::String joinArguments();

    /** --help's text: the ways to run programName, what the program is for, the
        options that CommandLineOptions::options() shows, each with its help,
        and the exit statuses; every line within 79 columns (for a programName
        of up to 16 characters, as installed), so that an 80-column terminal
        wraps none. */
    static juce::String usage (const juce::String& programName);
    static juce::String versionText();

    /** One line per output, "N<tab>name<tab>identifier<tab>hardware" (or
        "software"), N counted as --outputid counts and the name as the list
        shows it (OutputChoice::describe). */
    static juce::String listOutputs (MidiDeviceLayer& layer);

    /** --check: the image the options name (the built-in one, or --file's),
        read through the checks of an update; its report on output, or why it
        would not be sent on errors. */
    static int checkImage (const CommandLineOptions& options, juce::String& output, juce::String& errors);

    /** The program's name as the user started it, for the lines it prints
        ("veltrava-updater: ...") and the command lines it suggests: its
        file's name (veltrava-updater as installed, Veltrava.exe on Windows,
        Veltrava as built), or "veltrava-updater" where that cannot be read. */
    static juce::String programName();

    /** The first thing wrong with the command line of a run without a window:
        an option it does not know, or an option's value missing or wrong;
        empty when there is none. */
    static juce::String problemOf (const CommandLineOptions& options);

    /** What is wrong with the command line of a run that shows the window:
        --json, --log and --repeat, which only a run without a window heeds
        (the window would leave a bench with no record and no second pedal,
        and say nothing); empty when none is given. */
    static juce::String windowProblemOf (const CommandLineOptions& options);

    /** The line that refuses a run which cannot start as asked: the program's
        name, why, that nothing was sent and, for a fault of the command line,
        where the options are listed. */
    static juce::String refusal (const juce::String& why, bool ofTheCommandLine);

    /** The image that --file names, or nullptr and why not (the loader's
        words). As --file takes the rest of the line for its path, a path that
        holds what looks like further options ("fw.syx --json") is told so. */
    static std::unique_ptr<FirmwareBaseClass> loadNamedImage (const CommandLineOptions& options, juce::String& problem);
};
