#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The program's look: JUCE's V4 look with its light colour scheme, so that
    text reads dark on the light window background (windowBackgroundArgb).

    The application creates one at start, before any window, calls
    installAsDefault once, and keeps it until the last window is gone. While
    installed it is the look of every component that has none of its own; its
    destructor puts JUCE's own default back if it is still installed.
    Message thread only.
*/
class LightLookAndFeel : public juce::LookAndFeel_V4
{
public:
    LightLookAndFeel();
    ~LightLookAndFeel() override;

    /** Makes this the default look and feel. */
    void installAsDefault();

    /** The background of the main window and the help window, and the help
        button's colour: a light grey-blue. */
    static constexpr juce::uint32 windowBackgroundArgb = 0xffeff2f3;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LightLookAndFeel)
};
