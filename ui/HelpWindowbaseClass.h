#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A help window: a desktop document window titled "Help" on the light
    window background, with minimise, maximise and close buttons. It starts
    hidden; its close button only hides it, so the window and its content
    stay alive until its owner deletes it. Message thread only.
*/
class HelpWindowbaseClass : public juce::DocumentWindow
{
public:
    HelpWindowbaseClass();
    ~HelpWindowbaseClass() override;

    /** Hides the window; nothing is deleted. */
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpWindowbaseClass)
};
