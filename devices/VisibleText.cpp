/*
 * Rewrites text one character at a time; of and ofLines share the loop and differ only in whether
 * line feed and tab pass through.
 */
#include "devices/VisibleText.h"

namespace
{
    juce::String visible (const juce::String& text, bool keepLayout)
    {
        juce::String shown;
        shown.preallocateBytes (text.getNumBytesAsUTF8());

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            // The padding keeps two digits: a bell (7) becomes \x07, an escape \x1b. A carriage
            // return is escaped even when the layout is kept.
            if (VisibleText::isControl (c) && ! (keepLayout && (c == '\n' || c == '\t')))
                shown << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
            else
                shown << juce::String::charToString (c);
        }

        return shown;
    }
}

bool VisibleText::isControl (juce::juce_wchar c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

juce::String VisibleText::of (const juce::String& text)
{
    return visible (text, false);
}

juce::String VisibleText::ofLines (const juce::String& text)
{
    return visible (text, true);
}
