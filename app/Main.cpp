#include "app/Application.h"
#include "ui/CommandLineTool.h"
#include "ui/ConsoleStreams.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wmissing-prototypes")
JUCE_CREATE_APPLICATION_DEFINE (Application)
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

// The entry point: --help, --version and --list-outputs answer here, with no
// window and whether or not another copy runs; everything else starts the
// application.
extern "C" JUCE_MAIN_FUNCTION
{
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;

   #if JUCE_WINDOWS
    const auto commandLine = juce::JUCEApplicationBase::getCommandLineParameters();
   #else
    const auto commandLine = CommandLineTool::joinArguments (argc, argv);
   #endif

    if (CommandLineTool::isToolRequest (commandLine))
    {
        juce::String output;
        int status = 0;

        {
            // The device list needs JUCE's message manager, though no window.
            const juce::ScopedJuceInitialiser_GUI initialised;
            status = CommandLineTool::run (commandLine, output).value_or (0);
        }

        ConsoleStreams::printOut (output);
        return status;
    }

    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}
