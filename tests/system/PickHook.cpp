/*  The updater's own application with one addition, for the end-to-end tests:
    on SIGUSR1 it picks "(Disconnected)" in the output list, on the message
    thread, through the same call that a click on that item of the list makes
    (ComboBox::setSelectedId with an asynchronous notification).

    A test cannot click the list itself while a transfer runs: the upload
    engine disables the transport at the start of every message, so the list
    stays greyed out. The hook prints whether the list was enabled when it
    picked, so the test can report it.

    Everything else (the window, the panel, the MIDI transport on JUCE's ALSA
    code, the upload engine) is the program's own code, unchanged.
*/
#include "app/Application.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <csignal>
#include <iostream>

namespace
{
    std::atomic<bool> pickRequested { false };

    extern "C" void requestPick (int)
    {
        pickRequested.store (true);
    }

    juce::ComboBox* findOutputSelector (juce::Component& root)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                if (box->getName() == "Output Selector")
                    return box;

            if (auto* found = findOutputSelector (*child))
                return found;
        }

        return nullptr;
    }

    int idOfItem (const juce::ComboBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
                return box.getItemId (i);

        return 0;
    }
}

class PickHookApplication : public Application,
                            private juce::Timer
{
public:
    void initialise (const juce::String& commandLine) override
    {
        std::signal (SIGUSR1, requestPick);
        Application::initialise (commandLine);
        startTimer (10);
    }

    void shutdown() override
    {
        stopTimer();
        Application::shutdown();
    }

private:
    void timerCallback() override
    {
        if (! pickRequested.exchange (false))
            return;

        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            if (auto* window = desktop.getComponent (i))
            {
                if (auto* box = findOutputSelector (*window))
                {
                    const int id = idOfItem (*box, "(Disconnected)");
                    std::cout << "pick hook: the output list was " << (box->isEnabled() ? "enabled" : "disabled")
                              << "; picking \"(Disconnected)\" (id " << id << ")" << std::endl;
                    box->setSelectedId (id, juce::sendNotificationAsync);
                    return;
                }
            }
        }

        std::cout << "pick hook: no output list found" << std::endl;
    }
};

START_JUCE_APPLICATION (PickHookApplication)
