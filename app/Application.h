#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainWindow;
class LightLookAndFeel;

/**
    The application object: a single running copy, one main window.
    JUCE drives it on the message thread.
*/
class Application : public juce::JUCEApplication
{
public:
    Application();
    ~Application() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;

    /** Also runs in a second copy whose initialise never ran. */
    void shutdown() override;

    /** A second start, or a request to open a document: ignored. */
    void anotherInstanceStarted (const juce::String& commandLine) override;

private:
    std::unique_ptr<LightLookAndFeel> lookAndFeel;  // outlives every window
    std::unique_ptr<MainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Application)
};
