#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application's icon for windows, decoded once from the embedded PNGs
    and kept in JUCE's image cache. Message thread only. */
class AppIcon
{
public:
    /** The round icon at 128 x 128; an invalid image if it cannot be decoded. */
    static juce::Image get();

private:
    AppIcon() = delete;
    JUCE_DECLARE_NON_COPYABLE (AppIcon)
};
