#include "app/Application.h"
#include "app/RepeatedUpdate.h"
#include "app/ScreenCheck.h"
#include "app/UnattendedPolicy.h"
#include "app/WindowlessUpdate.h"
#include "ui/CommandLineOptions.h"
#include "ui/CommandLineTool.h"
#include "ui/ConsoleStreams.h"

namespace
{
    CommandLineOptions startOptions;    // read once, before JUCE creates the application

    juce::JUCEApplicationBase* createApplication()
    {
        return new Application (startOptions);
    }

    // why: ScreenCheck::whyNoDisplay(), which names the display if one was named.
    juce::String noDisplayText (const CommandLineOptions& options, const juce::String& why)
    {
        juce::String text;

        const auto name = CommandLineTool::programName();

        if (! options.unknownOptions.isEmpty())
            text << name << ": unknown option " << options.unknownOptions.joinIntoString (" ") << ".\n";

        return text + name + ": there is no display to show the window on: " + why + ". Nothing was sent.\n"
                      "To update without a window, on the output named Veltrava (--help tells more):\n"
                      "    " + name + " --no-window --output Veltrava\n";
    }
}

// The entry point: --help, --version, --list-outputs and --check answer here, with no
// window and whether or not another copy runs; so does an update without a
// window (--no-window, or --autoupdate where no display opens), of which
// several may run at once. Everything else starts the application, with its
// one copy per user, or, with no display to show its window on, says so.
extern "C" JUCE_MAIN_FUNCTION
{
    startOptions = CommandLineOptions::parse (CommandLineTool::joinArguments (JUCE_MAIN_FUNCTION_ARGS));

    if (startOptions.tool != CommandLineOptions::Tool::none)
    {
        juce::String output, errors;
        int status = 0;

        {
            // The device list needs JUCE's message manager, though no window.
            const juce::ScopedJuceInitialiser_GUI initialised;
            status = CommandLineTool::run (startOptions, output, errors).value_or (0);
        }

        ConsoleStreams::printOut (output);
        ConsoleStreams::printError (errors);
        return status;
    }

    // Without a window: pedal after pedal (--repeat), or one update.
    const auto runWithoutWindow = []
    {
        return startOptions.repeatGiven ? RepeatedUpdate::run (startOptions) : WindowlessUpdate::run (startOptions);
    };

    if (startOptions.noWindow)
        return runWithoutWindow();

    if (! ScreenCheck::canShowWindows())
    {
        if (startOptions.autoupdate)
        {
            // Without DISPLAY, no window is what was asked for; a display that
            // was named and did not open is news to whoever named it.
            if (ScreenCheck::namedDisplay().isNotEmpty())
                ConsoleStreams::printError (CommandLineTool::programName() + ": updating without a window: "
                                            + ScreenCheck::whyNoDisplay() + ".\n");

            return runWithoutWindow();
        }

        ConsoleStreams::printError (noDisplayText (startOptions, ScreenCheck::whyNoDisplay()));
        return ExitStatus::cannotStart;
    }

    // The window heeds no option of the run without one.
    if (const auto problem = CommandLineTool::windowProblemOf (startOptions); problem.isNotEmpty())
    {
        ConsoleStreams::printError (CommandLineTool::refusal (problem, true) + "\n");
        return ExitStatus::cannotStart;
    }

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}
