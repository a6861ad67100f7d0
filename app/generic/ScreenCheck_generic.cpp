// A desktop system's program always has a screen to show its window on.

#include "app/ScreenCheck.h"

bool ScreenCheck::canShowWindows()
{
    return true;
}

juce::String ScreenCheck::namedDisplay()
{
    return {};
}

juce::String ScreenCheck::whyNoDisplay()
{
    return {};
}

void ScreenCheck::releaseDisplay()
{
}
