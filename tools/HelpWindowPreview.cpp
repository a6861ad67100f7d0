/*
    Shows the help window as the program shows it (the program's look, 550 x 400,
    centred), then runs the command given on the command line (a screen
    capture, say) and exits with that command's status. Used by
    scripts/screenshot-help.sh; not part of the program.
*/

#include "ui/LightLookAndFeel.h"
#include "ui/TamselHelpWindowClass.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
    juce::JUCEApplicationBase* noApplication() { return nullptr; }

    bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        return true;
    }
}

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::cerr << "usage: help_window_preview <command> [<argument>...]\n";
        return 2;
    }

    // A process that creates its windows itself, as the program's are.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juceInit;

    LightLookAndFeel lookAndFeel;   // declared before the window: outlives it
    lookAndFeel.installAsDefault();

    TamselHelpWindowClass window;
    window.centreWithSize (550, 400);
    window.setVisible (true);

    if (! runMessageLoopUntil ([&window] { return window.isShowing(); }, 10000))
    {
        std::cerr << "help_window_preview: the window did not come up\n";
        return 1;
    }

    // Let the first paints reach the X server before the capture.
    window.repaint();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    juce::StringArray command;
    for (int i = 1; i < argc; ++i)
        command.add (argv[i]);

    juce::ChildProcess capture;

    if (! capture.start (command))
    {
        std::cerr << "help_window_preview: cannot run " << command[0] << "\n";
        return 1;
    }

    std::cerr << capture.readAllProcessOutput();   // returns when the command ends
    return (int) capture.getExitCode();
}
