#include "app/Application.h"
#include "ui/CommandLineTool.h"

#include <cstdio>

#if JUCE_WINDOWS
 #ifndef WIN32_LEAN_AND_MEAN
  #define WIN32_LEAN_AND_MEAN
 #endif
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wmissing-prototypes")
JUCE_CREATE_APPLICATION_DEFINE (Application)
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace
{
    void print (const juce::String& text)
    {
       #if JUCE_WINDOWS
        // A windowed program has no standard output of its own unless it was
        // handed one: then it writes to the console it was started from.
        const auto out = ::GetStdHandle (STD_OUTPUT_HANDLE);

        if ((out == nullptr || out == INVALID_HANDLE_VALUE) && ::AttachConsole (ATTACH_PARENT_PROCESS))
            std::freopen ("CONOUT$", "w", stdout);
       #endif

        std::fputs (text.toRawUTF8(), stdout);
        std::fflush (stdout);
    }
}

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

        print (output);
        return status;
    }

    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}
