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
    /** threadToCheck, when given, is the thread whose exit request makes a wait
        for the message-thread lock in setProgress give way. */
    explicit ProgressClass (juce::Thread* threadToCheck = nullptr);
    ~ProgressClass() override;

    double getProgress() const;
    juce::String getProgressText() const;

    /** Rounds value to hundredths (halves to even); when the rounded value differs
        from the stored one, stores it and sends a change message while holding
        juce::MessageManagerLock. Otherwise does nothing. */
    void setProgress (double value);

    /** Stores text and sends a change message when it differs from the stored text. */
    void setProgressText (const juce::String& text);

    /** The rounding that setProgress applies. */
    static double roundToHundredths (double value) noexcept;

private:
    juce::String progressText;
    double progress = 0.0;
    juce::CriticalSection progressLock;     // guards progressText and progress, never held across a lock or a send
    juce::Thread* const exitCheckThread;    // not owned

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressClass)
};
