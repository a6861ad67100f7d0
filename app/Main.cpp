#include "app/Application.h"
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
}

// The entry point: --help, --version and --list-outputs answer here, with no
// window and whether or not another copy runs; everything else starts the
// application.
extern "C" JUCE_MAIN_FUNCTION
{
    startOptions = CommandLineOptions::parse (CommandLineTool::joinArguments (JUCE_MAIN_FUNCTION_ARGS));

    if (startOptions.tool != CommandLineOptions::Tool::none)
    {
        juce::String output;
        int status = 0;

        {
            // The device list needs JUCE's message manager, though no window.
            const juce::ScopedJuceInitialiser_GUI initialised;
            status = CommandLineTool::run (startOptions, output).value_or (0);
        }

        ConsoleStreams::printOut (output);
        return status;
    }

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}
