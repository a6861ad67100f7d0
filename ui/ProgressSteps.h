#pragma once

#include <juce_core/juce_core.h>

/**
    Which states of a transfer are worth a report where the report cannot be
    redrawn in place (a log, a pipe, a JSON line): each new tenth of the way,
    and each change of status. Both the text lines and the JSON lines of an
    update without a window step so.

    One per report; message thread.
*/
class ProgressSteps
{
public:
    /** Whether this state is a new step: a tenth not reported before, or a
        status other than the last one seen. Notes it either way. */
    bool isNewStep (double fraction, const juce::String& status);

private:
    int tenthsReported = -1;
    juce::String lastStatus;

    JUCE_LEAK_DETECTOR (ProgressSteps)
};
