#pragma once

#include "transfer/ProtocolBaseClass.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainWindow;
class LightLookAndFeel;
class XEventQueueGuard;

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

    /** The exit status of a run that ends with the last transfer in this state.
        Interactive runs end with 0. Unattended runs end with 0 only after a
        completed transfer: 1 after a failed one, 2 when the program ended while
        a transfer ran or before its last message (closed, or stopped), 3 when no
        transfer ran at all (no output to open, and the window closed). A second
        copy started while one runs ends at once, before it has a window: with 0,
        or with 4 when it was to update unattended, as it sent nothing. */
    enum ExitStatus { completedOrInteractive = 0, transferFailed = 1, transferInterrupted = 2, noTransfer = 3,
                      anotherCopyRunning = 4 };
    static int exitStatusFor (bool unattended, ProtocolBaseClass::Outcome lastTransfer) noexcept;

private:
    std::unique_ptr<LightLookAndFeel> lookAndFeel;  // outlives every window
    std::unique_ptr<XEventQueueGuard> xEvents;      // from before the first window until after the last
    std::unique_ptr<MainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Application)
};
