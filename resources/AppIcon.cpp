/*
 * Fetches the small round PNG by name and has JUCE's image cache decode it.
 */
#include "resources/AppIcon.h"

#include "resources/BinaryData.h"

juce::Image AppIcon::get()
{
    int size = 0;
    const char* data = BinaryData::getNamedResource ("kv_icon_round_small_png", size);

    if (data == nullptr || size <= 0)
        return {};

    return juce::ImageCache::getFromMemory (data, size);
}
