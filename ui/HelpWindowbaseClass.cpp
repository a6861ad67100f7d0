/*
 * Sets up the window, and makes its close button hide it so that it can be shown again.
 */
#include "ui/HelpWindowbaseClass.h"

#include "ui/LightLookAndFeel.h"

HelpWindowbaseClass::HelpWindowbaseClass()
    : juce::DocumentWindow ("Help", juce::Colour (LightLookAndFeel::windowBackgroundArgb), juce::DocumentWindow::allButtons, true)
{
}

HelpWindowbaseClass::~HelpWindowbaseClass() = default;

void HelpWindowbaseClass::closeButtonPressed()
{
    // The base class's own version asserts in a debug build, so it is not called here.
    setVisible (false);
}
