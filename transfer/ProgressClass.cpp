/*
 * Keeps a rounded fraction and a text under one lock, and broadcasts only real changes. Each
 * setter compares and stores in one locked step, then leaves the lock's scope before it sends. The
 * getters return copies taken under the same lock.
 */
#include "transfer/ProgressClass.h"

#include <cmath>

ProgressClass::ProgressClass() = default;

ProgressClass::~ProgressClass() = default;

double ProgressClass::getProgress() const
{
    const juce::ScopedLock sl (progressLock);
    return progress;
}

juce::String ProgressClass::getProgressText() const
{
    const juce::ScopedLock sl (progressLock);
    return progressText;
}

double ProgressClass::roundToHundredths (double value) noexcept
{
    // std::nearbyint follows the current rounding mode, round-to-nearest-even
    // by default: 12.5 becomes 12, 37.5 becomes 38.
    const auto hundredths = static_cast<int> (std::nearbyint (value * 100.0));

    // 0.996 rounds to 100 hundredths but is still short of 1, so it gives 0.99.
    if (hundredths >= 100 && value < 1.0)
        return 0.99;

    return hundredths / 100.0;
}

void ProgressClass::setProgress (double value)
{
    const double candidate = roundToHundredths (value);

    {
        const juce::ScopedLock sl (progressLock);

        // Exact comparison works here: equal hundredths divided by 100.0 give identical doubles.
        if (candidate == progress)
            return;

        progress = candidate;
    }

    // Thread-safe: the broadcaster posts one message to the message thread.
    sendChangeMessage();
}

void ProgressClass::setProgressText (const juce::String& text)
{
    {
        const juce::ScopedLock sl (progressLock);

        if (text == progressText)
            return;

        progressText = text;
    }

    sendChangeMessage();
}
