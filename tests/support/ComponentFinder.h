/*
 * Searches a component tree depth first for the first control of a given type that satisfies a
 * predicate. The label, button and combo box helpers supply their own match: the start of the
 * text, the whole text, or the component's name.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Finds controls in a component tree the way a user does: by what they show. */
namespace ComponentFinder
{
    template <typename Type, typename Predicate>
    Type* find (juce::Component& root, Predicate&& pred)
    {
        /* Each child is tested before its descendants, and its whole subtree before the next
           sibling, so the first match in that order wins. The root itself is not tested. */
        for (auto* child : root.getChildren())
        {
            if (auto* c = dynamic_cast<Type*> (child))
                if (pred (*c))
                    return c;

            if (auto* found = find<Type> (*child, pred))
                return found;
        }

        return nullptr;
    }

    inline juce::Label* label (juce::Component& root, const juce::String& startsWith)
    {
        return find<juce::Label> (root, [&] (juce::Label& l) { return l.getText().startsWith (startsWith); });
    }

    inline juce::TextButton* button (juce::Component& root, const juce::String& text)
    {
        return find<juce::TextButton> (root, [&] (juce::TextButton& b) { return b.getButtonText() == text; });
    }

    inline juce::ComboBox* comboBox (juce::Component& root, const juce::String& name)
    {
        return find<juce::ComboBox> (root, [&] (juce::ComboBox& c) { return c.getName() == name; });
    }

    inline juce::ProgressBar* progressBar (juce::Component& root)
    {
        return find<juce::ProgressBar> (root, [] (juce::ProgressBar&) { return true; });
    }

    /** The value a progress bar shows, as it reports it to assistive technology. */
    inline double progressOf (juce::ProgressBar& bar)
    {
        if (auto* handler = bar.getAccessibilityHandler())
            if (auto* value = handler->getValueInterface())
                return value->getCurrentValue();

        /* Negative one marks a bar without an accessibility handler or value interface. */
        return -1.0;
    }
}
