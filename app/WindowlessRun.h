#pragma once

#include "app/StopRequests.h"
#include "ui/CommandLineOptions.h"
#include "ui/ConsoleStreams.h"

#include <juce_events/juce_events.h>

/**
    The program without a window: JUCE's message loop runs until the job has
    ended, a single update (WindowlessUpdate) or a bench's pedal after pedal
    (RepeatedUpdate), which the entry point chooses. Its words go to standard
    error, its JSON lines (--json) to standard output; the result is its exit
    status. A job that a request to stop ended then ends the process by that
    request's signal (StopRequests::endAsStopped), its words and records
    written.

    The entry point's thread.
*/
class WindowlessRun
{
public:
    /** Job is made from (options, print, onTerminal) and has start(),
        hasEnded(), getExitStatus(), wasStopped(), onEnded and onJsonLine. */
    template <typename Job>
    static int toEnd (const CommandLineOptions& options)
    {
        prepare();

        // JUCE's message manager, though no window: the engine and the device
        // layer post their news to it.
        const juce::ScopedJuceInitialiser_GUI initialised;

        Job job (options, [] (const juce::String& text) { ConsoleStreams::printError (text); },
                 ConsoleStreams::errorIsTerminal());
        job.onEnded = [] { juce::MessageManager::getInstance()->stopDispatchLoop(); };

        if (options.json)
            job.onJsonLine = [] (const juce::String& line) { ConsoleStreams::printOut (line + "\n"); };

        job.start();

        if (! job.hasEnded())
            juce::MessageManager::getInstance()->runDispatchLoop();

        // Stopped by a signal: said and recorded, it ends by that signal.
        return job.wasStopped() ? StopRequests::endAsStopped (job.getExitStatus()) : job.getExitStatus();
    }

private:
    WindowlessRun() = delete;

    /** Before JUCE starts: the stop requests are taken from here on. */
    static void prepare();
};
