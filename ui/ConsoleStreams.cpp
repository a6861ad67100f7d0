/*
 * Writes text to a standard stream, once its console has been reached.
 */
#include "ui/ConsoleStreams.h"

void ConsoleStreams::print (const juce::String& text, std::FILE* stream)
{
    reachConsole (stream);
    std::fputs (text.toRawUTF8(), stream);
    // Flushed at once, since output to a pipe may be buffered.
    std::fflush (stream);
}

void ConsoleStreams::printOut (const juce::String& text)
{
    print (text, stdout);
}

void ConsoleStreams::printError (const juce::String& text)
{
    print (text, stderr);
}
