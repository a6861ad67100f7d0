// The reference for the start-up benchmark: the smallest JUCE program that
// shows a 650 x 400 window, built the same way as the updater (same JUCE
// library, same flags, same look and feel).

#include "ui/LightLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MinimalApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override    { return "Minimal Window"; }
    const juce::String getApplicationVersion() override { return JUCE_APPLICATION_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override          { return true; }

    void initialise (const juce::String&) override
    {
        lookAndFeel.installAsDefault();
        window = std::make_unique<juce::DocumentWindow> ("Minimal Window", juce::Colour (LightLookAndFeel::windowBackgroundArgb),
                                                         juce::DocumentWindow::closeButton, true);
        window->centreWithSize (650, 400);
        window->setVisible (true);
    }

    void shutdown() override { window.reset(); }

private:
    LightLookAndFeel lookAndFeel;
    std::unique_ptr<juce::DocumentWindow> window;
};

START_JUCE_APPLICATION (MinimalApplication)
