#pragma once

#include "app/UnattendedPolicy.h"
#include "ui/CommandLineOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainWindow;
class LightLookAndFeel;
class XEventQueueGuard;

/**
    The application object: a single running copy, one main window.
    JUCE drives it on the message thread.

    It is handed the command line read once by the entry point, hands it down
    to the window, and ends with the exit status that UnattendedPolicy gives
    for the window's last transfer.
*/
class Application : public juce::JUCEApplication
{
public:
    explicit Application (const CommandLineOptions& options);
    ~Application() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    /** commandLine: the one the options were read from. */
    void initialise (const juce::String& commandLine) override;

    /** Also runs in a second copy whose initialise never ran. */
    void shutdown() override;

    /** A second start, or a request to open a document: ignored. */
    void anotherInstanceStarted (const juce::String& commandLine) override;

private:
    const CommandLineOptions options;
    const UnattendedPolicy policy;
    std::unique_ptr<LightLookAndFeel> lookAndFeel;  // outlives every window
    std::unique_ptr<XEventQueueGuard> xEvents;      // from before the first window until after the last
    std::unique_ptr<MainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Application)
};
