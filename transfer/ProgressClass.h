#pragma once

#include <juce_events/juce_events.h>

/**
    A progress fraction, rounded to hundredths, and a status text, announced
    with change messages. Written by the upload engine's worker thread, read by
    listeners on the message thread when they are called back.
*/
class ProgressClass : public juce::ChangeBroadcaster
{
public:
    ProgressClass();
    ~ProgressClass() override;

    double getProgress() const;
    juce::String getProgressText() const;

    /** Rounds value to hundredths (see roundToHundredths); when the rounded value
        differs from the stored one, stores it and sends a change message.
        Otherwise does nothing. Any thread: the message is delivered later, on the
        message thread, and takes no lock of that thread. */
    void setProgress (double value);

    /** Stores text and sends a change message when it differs from the stored text. Any thread. */
    void setProgressText (const juce::String& text);

    /** The rounding that setProgress applies: to the nearest hundredth, halves to
        even, except that only 1 itself gives 1. A value just short of 1 gives 0.99,
        so that a full bar always means that the last byte has gone. */
    static double roundToHundredths (double value) noexcept;

private:
    juce::String progressText;
    double progress = 0.0;
    juce::CriticalSection progressLock;     // guards progressText and progress, never held across a send

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressClass)
};
