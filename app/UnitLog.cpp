/*
 * Reports a failed open() as text that names the log.
 */
#include "app/UnitLog.h"

juce::String UnitLog::openNamed (const juce::String& path)
{
    juce::String why;

    // An absolute path replaces the working folder.
    if (open (juce::File::getCurrentWorkingDirectory().getChildFile (path), why))
        return {};

    return "the log \"" + path + "\" cannot be written: " + why;
}
