#pragma once

#include <juce_core/juce_core.h>

/**
    Text that comes from outside (a device's name, which any device or
    program chooses; a path; a system's message holding one) as it may be
    shown on a terminal, in a log of text or in a window: every control
    character (C0, DEL and C1) written as \xNN, so that a terminal obeys none
    of it (no escape sequence, no carriage return, no bell) and a window shows
    it as characters rather than as nothing. Every other character is kept,
    a backslash too: the form is for reading, and --output matches it;
    where the exact text matters it is written escaped (--json).

    Pure.
*/
class VisibleText
{
public:
    /** One line: a line feed and a tab are shown as \x0a and \x09 too. */
    static juce::String of (const juce::String& text);

    /** A message laid out in lines and columns (a list of outputs among
        them, whose names are shown by of): its line feeds and tabs are kept. */
    static juce::String ofLines (const juce::String& text);

    /** Whether c is a control character: below 0x20, or 0x7f to 0x9f. */
    static bool isControl (juce::juce_wchar c) noexcept;

private:
    VisibleText() = delete;
};
