#pragma once

#include <juce_events/juce_events.h>

/** Counts a broadcaster's change messages as the message thread delivers them.
    Registered for its lifetime; message thread only. */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : source (b) { source.addChangeListener (this); }
    ~ChangeCounter() override { source.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& source;
    int count = 0;

    JUCE_DECLARE_NON_COPYABLE (ChangeCounter)
};
