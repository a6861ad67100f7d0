#pragma once

#include "ui/ImageReport.h"
#include "ui/OutputChoice.h"

#include <juce_core/juce_core.h>

/**
    What --json writes on standard output, one JSON object (or, for the list of
    outputs, one array) a line: the shapes in one place. The manual page lists
    the same fields.

    - An output: {"number", "name" (as the lists show it), "identifier",
      "hardware" (true for a device's own port)}.
    - An image: {"source" ("built-in" or the file's path), "messages", "bytes",
      "largest_message", "sha256", "normal_pace_ms", "fast_pace_ms",
      "pace" ("normal" or "fast": the pace of an update without a window)}.
    - An update's lines, each with "event" and "time" (ISO 8601, UTC):
      "waiting_for_output" {"seconds"}; "start" {"output", "image"};
      "progress" {"percent", "sent", "total", "elapsed_ms", "status"
      ("sending" or "waiting_for_pedal")}; "end" {"outcome", "exit_status",
      "sent", "total", "elapsed_ms", "run_ms", "message"}.
    Every time is a whole number of milliseconds.

    Pure.
*/
class JsonLines
{
public:
    static juce::var output (const OutputChoice::Listed& listed, int number);
    static juce::var outputs (const juce::Array<OutputChoice::Listed>& listed);
    static juce::var image (const ImageReport::Facts& facts, const juce::String& source);

    /** An update's event: "event", "time", then the properties given, in order. */
    static juce::var event (const juce::String& name, const juce::Time& when,
                            std::initializer_list<std::pair<const char*, juce::var>> properties);

    /** The value on one line, with no line break. */
    static juce::String line (const juce::var& value);

    /** Seconds as whole milliseconds: every time in the lines is an integer
        of them (a fraction of a second would show a binary fraction's tail). */
    static juce::var milliseconds (double seconds);

    /** A time as ISO 8601 in UTC, to the millisecond: "2026-12-18T07:30:05.123Z". */
    static juce::String utc (const juce::Time& when);

private:
    JsonLines() = delete;
};
