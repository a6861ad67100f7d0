#pragma once

#include "transfer/BasicSysexProtocolClass.h"
#include "ui/CommandLineOptions.h"
#include "ui/ExitStatus.h"
#include "ui/ImageReport.h"
#include "ui/OutputChoice.h"

#include <juce_core/juce_core.h>

#include <array>

/**
    The JSON the updater writes: --list-outputs --json, --check --json, the
    lines of --no-window --json and the records of --log, one object a line.
    The shapes are in one place, here; the manual page's JSON section is their
    one description, and formatVersion counts the changes to them.

    Every object names its format, the format's version and the updater's
    version (formatFields); an update's lines start with "event" and "time"
    before them.

    - The list of outputs: {"outputs": [an output, ...]}.
    - An output: {"number", "name" (as the lists show it), "identifier",
      "hardware" (true for a device's own port), "usb_port" (where known)}.
    - An image: {"source" ("built-in" or the file's path), "messages", "bytes",
      "largest_message", "sha256", "normal_pace_ms", "fast_pace_ms",
      "pace" ("normal" or "fast": the pace of an update without a window)};
      the same keys, all but "source" null, for an image not read.
    - --check: {"valid", "image", and "message" when not valid}.
    - An update's lines, each with "event" and "time" (ISO 8601, UTC):
      "waiting_for_output" {"seconds"}; "start" {"output", "image"};
      "progress" {"percent", "sent", "total", "elapsed_ms", "status"
      ("sending" or "waiting_for_pedal")}; "end" {"outcome", "exit_status",
      "output", "image", "sent", "total", "elapsed_ms", ..., "run_ms", "message"};
      a bench's "summary" {"exit_status", "pedals", "outcomes", "message"}.
    Every time is a whole number of milliseconds.

    line() writes any of them as one line of ASCII that every JSON reader
    takes, whatever the texts in it hold: control characters as \u00XX, other
    characters beyond ASCII as \uXXXX, and bytes that are not UTF-8 as U+FFFD.

    Pure.
*/
class JsonLines
{
public:
    /** The format's name, and its version: one more at each change to a field
        that a reader may rely on (renamed, removed, moved, or its meaning or
        unit changed). A field added leaves it as it is. */
    static constexpr const char* formatName = "veltrava-updater";
    static constexpr int formatVersion = 1;

    /** A new object that holds "format", "format_version" and
        "updater_version", in that order: every object starts from one. */
    static juce::DynamicObject::Ptr formatFields();

    static juce::var output (const OutputChoice::Listed& listed, int number);
    /** The list of outputs, numbered from 1, as --list-outputs --json writes it. */
    static juce::var outputs (const juce::Array<OutputChoice::Listed>& listed);

    static juce::var image (const ImageReport::Facts& facts, const juce::String& source);
    /** An image that was not read (or not valid): its source, every fact null. */
    static juce::var unreadImage (const juce::String& source);
    /** "built-in", or --file's path as it was given. */
    static juce::String imageSource (const CommandLineOptions& options);

    /** --check's object for an image that would be sent, and for one that would not. */
    static juce::var validImage (const ImageReport::Facts& facts, const juce::String& source);
    static juce::var invalidImage (const juce::String& source, const juce::String& problem);

    /** An update's event: "event", "time", the format's fields, then the
        properties given, in order. */
    static juce::var event (const juce::String& name, const juce::Time& when,
                            std::initializer_list<std::pair<const char*, juce::var>> properties);

    /** An update's lines, each an event(). pedal: a bench's number of the
        pedal, added as "pedal" when above 0. */
    static juce::var waitingForOutput (const juce::Time& when, int seconds, int pedal);
    static juce::var start (const juce::Time& when, const juce::var& output, const juce::var& image, int pedal);
    static juce::var progress (const juce::Time& when, double fraction, uint64_t sent, uint64_t total,
                               double elapsedSeconds, bool waitingForPedal, int pedal);

    /** What an update's "end" says. */
    struct End
    {
        int outcome = 0;                            ///< the exit status whose name is the transfer's outcome
        int exitStatus = 0;                         ///< the run's: outcome's, or 5 when its record was not kept
        juce::var output;                           ///< output() of the output opened; void when none was
        juce::var image;                            ///< image() or unreadImage()
        uint64_t sent = 0, total = 0;
        BasicSysexProtocolClass::Link link;         ///< the engine's, where a transfer began
        double runSeconds = 0;
        juce::String message;
        int pedal = 0;
    };
    static juce::var end (const juce::Time& when, const End& facts);

    /** A bench's last line: its exit status, the pedals it took, and how many
        ended with each exit status (those with none left out). */
    static juce::var summary (const juce::Time& when, int exitStatus, int pedals,
                              const std::array<int, ExitStatus::count>& pedalsPerExitStatus, const juce::String& message);

    /** The value on one line of ASCII, with no line break (see above). Void,
        undefined and numbers that are not finite are written as null. */
    static juce::String line (const juce::var& value);

    /** Seconds as whole milliseconds: every time in the lines is an integer
        of them (a fraction of a second would show a binary fraction's tail). */
    static juce::var milliseconds (double seconds);

    /** A time as ISO 8601 in UTC, to the millisecond: "2026-12-18T07:30:05.123Z". */
    static juce::String utc (const juce::Time& when);

private:
    JsonLines() = delete;
};
