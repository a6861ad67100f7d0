#pragma once

#include <juce_core/juce_core.h>

/** The firmware update procedure that the help window shows: 22 lines of
    ASCII text, each ending with a line break. Built before main runs and
    never changed, so any thread may read it. */
extern const juce::String TamselInstructions;
