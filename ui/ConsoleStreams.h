#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

/**
    The program's standard output and standard error, for text that a person
    at a terminal or a script reads: the tools' answers, and what an unattended
    run with nobody to read a box has to say.

    On Windows the program is a windowed one, with no standard streams of its
    own unless it was handed some: the text then goes to the console it was
    started from, if any (ConsoleStreams_windows.cpp).
*/
class ConsoleStreams
{
public:
    static void printOut (const juce::String& text);
    static void printError (const juce::String& text);

    /** Whether standard error is a terminal that a person reads (where a line
        may be redrawn in place); the platform's. */
    static bool errorIsTerminal();

private:
    ConsoleStreams() = delete;

    static void print (const juce::String& text, std::FILE* stream);

    /** Makes stream reach the console the program was started from, where it
        has none of its own; the platform's. */
    static void reachConsole (std::FILE* stream);
};
