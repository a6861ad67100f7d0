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

    The entry point's thread, which is the message thread once JUCE runs.
*/
class ConsoleStreams
{
public:
    static void printOut (const juce::String& text);
    static void printError (const juce::String& text);

    /** Whether standard error is a terminal that a person reads (where a line
        may be redrawn in place); the platform's. */
    static bool errorIsTerminal();

    /** The width of the terminal that standard error shows, in columns, read
        now; 0 where it is not a terminal or does not tell. The platform's. */
    static int errorColumns();

    /** Whether a line redrawn on standard error may use escape sequences
        (erase to the end of the line). Only a Windows console that does not
        act on them says no (one older than Windows 10, or Wine's): it is asked
        once, on the first call, and has its own mode back as the program
        exits. The platform's. */
    static bool errorTakesEscapes();

private:
    ConsoleStreams() = delete;

    static void print (const juce::String& text, std::FILE* stream);

    /** Makes stream reach the console the program was started from, where it
        has none of its own; the platform's. */
    static void reachConsole (std::FILE* stream);
};
