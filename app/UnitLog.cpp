/*
 * Opens the log by its path as given and words its failures.
 */
#include "app/UnitLog.h"

juce::String UnitLog::openNamed (const juce::String& path)
{
    juce::String why;
    // Set before open(), so notKeptText() quotes the path as given, not resolved.
    named = path;

    if (open (juce::File::getCurrentWorkingDirectory().getChildFile (path), why))
        return {};

    return "the log \"" + path + "\" cannot be written: " + why;
}

juce::String UnitLog::notKeptText (const juce::String& whose, const juce::String& why) const
{
    return "The record of " + whose + " could not be written to the log \"" + named + "\": " + why + ".";
}
