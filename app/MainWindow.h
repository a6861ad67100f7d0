#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ContentComp;

/**
    The main window: 650 x 400, a close button only, titled with the identity
    of the image that the panel will send. It owns the panel.
*/
class MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& commandLine);
    ~MainWindow() override;

    /** Stops a running transfer (waiting at most 5000 ms), then asks the
        application to quit. Called on the message thread. */
    void closeButtonPressed() override;

    /** The title for an image's identity. */
    static juce::String titleFor (const juce::String& product, const juce::String& version, int revision);

    ContentComp* getContent() const noexcept { return content; }

private:
    ContentComp* content = nullptr;     // owned through setContentOwned; deleted with the window

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
