/*
 * Applies JUCE's light colour scheme and can make this object the default look.
 */
#include "ui/LightLookAndFeel.h"

LightLookAndFeel::LightLookAndFeel()
    : juce::LookAndFeel_V4 (juce::LookAndFeel_V4::getLightColourScheme())
{
}

LightLookAndFeel::~LightLookAndFeel()
{
    // Another look that was installed since must stay in place.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void LightLookAndFeel::installAsDefault()
{
    juce::LookAndFeel::setDefaultLookAndFeel (this);
}
