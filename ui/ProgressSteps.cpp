/*
 * Keeps the highest tenth and the last status seen, so that a repeated state is not reported
 * twice.
 */
#include "ui/ProgressSteps.h"

#include <cmath>

bool ProgressSteps::isNewStep (double fraction, const juce::String& status)
{
    // 0.37 floors to tenth 3. The stored value starts at -1, so even 0.0 is new on the first call.
    const int tenths = (int) std::floor (juce::jlimit (0.0, 1.0, fraction) * 10.0);
    const bool isNew = tenths > tenthsReported || status != lastStatus;

    // Keeping the maximum means that a fraction that falls back does not make old tenths new
    // again.
    tenthsReported = juce::jmax (tenthsReported, tenths);
    lastStatus = status;
    return isNew;
}
