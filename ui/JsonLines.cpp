/*
 * Builds the updater's JSON objects as trees of juce::var and writes such a tree as one line of
 * ASCII text. The builders nest: an output or image object becomes a property of a list, a check
 * result or an update's event. Every update line goes through event(), which puts the name and
 * time ahead of the format's fields. Properties are written in the order they were set, so the
 * order of the setProperty calls is the order a reader sees. No state is kept between calls;
 * line() alone turns a finished tree into text.
 */
#include "ui/JsonLines.h"

#include "devices/Utf8Text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

namespace
{
    void appendEscaped (std::string& out, uint32_t codeUnit)
    {
        static const char hex[] = "0123456789abcdef";
        out += "\\u";

        for (int shift = 12; shift >= 0; shift -= 4)
            out += hex[(codeUnit >> shift) & 0xf];
    }

    /** One character: printable ASCII as it is (quote and backslash escaped),
        everything else as \uXXXX (a pair of them beyond the first plane). */
    void appendCharacter (std::string& out, uint32_t c)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += (char) c;
        }
        else if (c >= 0x20 && c < 0x7f)
        {
            out += (char) c;
        }
        else if (c >= 0x10000)
        {
            // The surrogate pair: the 20 bits left after the subtraction are shared out, ten to
            // each unit. U+1F600 leaves 0xf600, whose upper bits 0x3d give d83d and whose lower
            // bits 0x200 give de00.
            c -= 0x10000;
            appendEscaped (out, 0xd800 + (c >> 10));
            appendEscaped (out, 0xdc00 + (c & 0x3ff));
        }
        else
        {
            appendEscaped (out, c);
        }
    }

    /** The text's bytes as Utf8Text reads them: a juce::String may hold bytes
        that are not UTF-8, which its own reader takes for other characters
        (a stray 0x80 for the end of the text). */
    void appendString (std::string& out, const juce::String& text)
    {
        // The pointer refers to the text's own storage, so the text has to stay unchanged until
        // the loop is done. Decoding ends at the first null byte.
        const auto* bytes = text.toRawUTF8();
        out += '"';

        for (const auto c : Utf8Text::decode (bytes, std::strlen (bytes)))
            appendCharacter (out, (uint32_t) c);

        out += '"';
    }

    // Writes a value by its type and calls itself for the elements of arrays and the properties of
    // objects. The value must be a tree: an object that held itself would recurse without end.
    void appendValue (std::string& out, const juce::var& v)
    {
        if (v.isString())
        {
            appendString (out, v.toString());
        }
        else if (v.isBool())
        {
            out += (bool) v ? "true" : "false";
        }
        else if (v.isInt() || v.isInt64())
        {
            out += std::to_string ((juce::int64) v);
        }
        else if (v.isDouble())
        {
            const auto d = (double) v;
            // to_chars gives the shortest digits that read back as the same double and ignores the
            // locale, so the decimal sign is a point everywhere. The longest such text has 24
            // characters and fits. It would write "inf" or "nan" too, which JSON has no form for,
            // hence the test for a finite value below.
            char text[32];
            const auto written = std::to_chars (text, text + sizeof (text), d);

            if (std::isfinite (d) && written.ec == std::errc())
                out.append (text, written.ptr);
            else
                out += "null";
        }
        else if (const auto* array = v.getArray())
        {
            out += '[';

            for (int i = 0; i < array->size(); ++i)
            {
                if (i > 0)
                    out += ", ";

                appendValue (out, array->getReference (i));
            }

            out += ']';
        }
        else if (auto* object = v.getDynamicObject())
        {
            out += '{';
            bool first = true;

            for (const auto& property : object->getProperties())
            {
                if (! first)
                    out += ", ";

                first = false;
                appendString (out, property.name.toString());
                out += ": ";
                appendValue (out, property.value);
            }

            out += '}';
        }
        else
        {
            // void, undefined, and what JSON has no form for.
            out += "null";
        }
    }
}

// The returned pointer shares ownership by reference count; a caller adds its own properties and
// then wraps the object in a var, which keeps it alive after the pointer is gone.
juce::DynamicObject::Ptr JsonLines::formatFields()
{
    juce::DynamicObject::Ptr o (new juce::DynamicObject());
    o->setProperty ("format", formatName);
    o->setProperty ("format_version", formatVersion);
    o->setProperty ("updater_version", JUCE_APPLICATION_VERSION_STRING);
    return o;
}

juce::var JsonLines::output (const OutputChoice::Listed& listed, int number)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("number", number);
    o->setProperty ("name", listed.listedName);
    o->setProperty ("identifier", listed.device.identifier);
    o->setProperty ("hardware", listed.hardware);

    // An unknown port leaves the key out altogether, so a reader tests for its presence and not
    // for an empty text.
    if (listed.usbPort.isNotEmpty())
        o->setProperty ("usb_port", listed.usbPort);

    return juce::var (o);
}

juce::var JsonLines::outputs (const juce::Array<OutputChoice::Listed>& listed)
{
    juce::Array<juce::var> list;

    // Numbers start at 1, as OutputChoice counts them, so a number read here picks the same output
    // there as long as the list has not changed.
    for (int i = 0; i < listed.size(); ++i)
        list.add (output (listed.getReference (i), i + 1));

    auto o = formatFields();
    o->setProperty ("outputs", list);
    return juce::var (o.get());
}

juce::var JsonLines::image (const ImageReport::Facts& f, const juce::String& source)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("source", source);
    // juce::var has no unsigned 64-bit type, so the counts are stored as signed ones; this holds
    // for values below 2^63.
    o->setProperty ("messages", (juce::int64) f.messages);
    o->setProperty ("bytes", (juce::int64) f.bytes);
    o->setProperty ("largest_message", (juce::int64) f.largestMessage);
    o->setProperty ("sha256", f.sha256);
    o->setProperty ("normal_pace_ms", milliseconds (f.normalPaceSeconds));
    o->setProperty ("fast_pace_ms", milliseconds (f.fastPaceSeconds));
    o->setProperty ("pace", f.fastPace ? "fast" : "normal");
    return juce::var (o);
}

// Builds an image object from empty facts and then blanks them, so that both kinds of image keep
// the same keys in the same order, even when image() gains a key.
juce::var JsonLines::unreadImage (const juce::String& source)
{
    auto result = image ({}, source);
    auto* o = result.getDynamicObject();

    // Starts at 1 because image() sets "source" first; moving it there would blank the source here
    // and leave another fact standing. Setting a key that exists replaces its value in place, so
    // the size and the order stay as they are during the loop.
    for (int i = 1; i < o->getProperties().size(); ++i)
        o->setProperty (o->getProperties().getName (i), juce::var());

    return result;
}

// The flag decides, not the path's text: a file that was named with an empty path is still
// reported by that path and not as built-in.
juce::String JsonLines::imageSource (const CommandLineOptions& options)
{
    return options.fileNamed ? options.path : juce::String ("built-in");
}

juce::var JsonLines::validImage (const ImageReport::Facts& facts, const juce::String& source)
{
    auto o = formatFields();
    o->setProperty ("valid", true);
    o->setProperty ("image", image (facts, source));
    return juce::var (o.get());
}

juce::var JsonLines::invalidImage (const juce::String& source, const juce::String& problem)
{
    auto o = formatFields();
    o->setProperty ("valid", false);
    o->setProperty ("image", unreadImage (source));
    o->setProperty ("message", problem);
    return juce::var (o.get());
}

juce::var JsonLines::event (const juce::String& name, const juce::Time& when,
                            std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("event", name);
    o->setProperty ("time", utc (when));

    // Held in a variable so that the object outlives the loop: getProperties() returns a reference
    // into it, which a temporary in the loop's header could leave dangling.
    const auto fields = formatFields();

    for (const auto& field : fields->getProperties())
        o->setProperty (field.name, field.value);

    // Set last, so a property named like one of the fields above would overwrite that field's
    // value in its place rather than add a second key.
    for (const auto& p : properties)
        o->setProperty (p.first, p.second);

    return juce::var (o);
}

namespace
{
    // The var refers to a shared object, so the property is added to the very object passed in,
    // after its other keys. The line must hold an object; a pedal of 0 leaves it untouched.
    juce::var forPedal (juce::var line, int pedal)
    {
        if (pedal > 0)
            line.getDynamicObject()->setProperty ("pedal", pedal);

        return line;
    }
}

juce::var JsonLines::waitingForOutput (const juce::Time& when, int seconds, int pedal)
{
    return forPedal (event ("waiting_for_output", when, { { "seconds", seconds } }), pedal);
}

juce::var JsonLines::start (const juce::Time& when, const juce::var& output, const juce::var& image, int pedal)
{
    return forPedal (event ("start", when, { { "output", output }, { "image", image } }), pedal);
}

// The percentage is rounded down, so 100 appears only once the fraction reaches 1: 0.999 gives 99.
// The fraction is first limited to 0 to 1, which keeps the figure within 0 to 100.
juce::var JsonLines::progress (const juce::Time& when, double fraction, uint64_t sent, uint64_t total,
                               double elapsedSeconds, bool waitingForPedal, int pedal)
{
    return forPedal (event ("progress", when,
                            { { "percent", (int) std::floor (juce::jlimit (0.0, 1.0, fraction) * 100.0) },
                              { "sent", (juce::int64) sent },
                              { "total", (juce::int64) total },
                              { "elapsed_ms", milliseconds (elapsedSeconds) },
                              { "status", waitingForPedal ? "waiting_for_pedal" : "sending" } }),
                     pedal);
}

// The outcome and the exit status are separate facts: a transfer that completed but whose record
// was not kept has "completed" beside an exit status of 5. A script that wants to know about the
// pedal reads the first, one that wants to know about the run reads the second.
juce::var JsonLines::end (const juce::Time& when, const End& f)
{
    return forPedal (event ("end", when,
                            { { "outcome", ExitStatus::outcomeName (f.outcome) },
                              { "exit_status", f.exitStatus },
                              { "output", f.output },
                              { "image", f.image },
                              { "sent", (juce::int64) f.sent },
                              { "total", (juce::int64) f.total },
                              { "elapsed_ms", milliseconds (f.link.elapsedSeconds) },
                              { "pause_floor_ms", (juce::int64) f.link.pauseFloorMs },
                              { "pedal_pauses", f.link.pedalPauses },
                              { "longest_pause_ms", milliseconds (f.link.longestIdleSeconds) },
                              { "longest_pause_at_message", (juce::int64) f.link.longestIdleAtMessage },
                              { "run_ms", milliseconds (f.runSeconds) },
                              { "message", f.message } }),
                     f.pedal);
}

juce::var JsonLines::summary (const juce::Time& when, int exitStatus, int pedals,
                              const std::array<int, ExitStatus::count>& pedalsPerExitStatus, const juce::String& message)
{
    auto* counts = new juce::DynamicObject();

    // The array's index is the exit status: counts of 3, 1, 0, 0, 0, 0 become {"completed": 3,
    // "failed": 1}. The six statuses have different names, so no count overwrites another.
    for (int s = 0; s < ExitStatus::count; ++s)
        if (pedalsPerExitStatus[(size_t) s] > 0)
            counts->setProperty (ExitStatus::outcomeName (s), pedalsPerExitStatus[(size_t) s]);

    return event ("summary", when, { { "exit_status", exitStatus },
                                     { "pedals", pedals },
                                     { "outcomes", juce::var (counts) },
                                     { "message", message } });
}

juce::String JsonLines::line (const juce::var& value)
{
    std::string out;
    appendValue (out, value);
    return juce::String (out);      // ASCII only
}

// Rounds to the nearest whole number, halves away from zero: 0.0625 s is 62.5 ms and gives 63. The
// seconds must be finite, since llround has no defined result otherwise.
juce::var JsonLines::milliseconds (double seconds)
{
    return (juce::int64) std::llround (seconds * 1000.0);
}

juce::String JsonLines::utc (const juce::Time& when)
{
    // Times before 1970 are taken as its first moment, which also keeps the remainder below from
    // being negative. For 61007 ms the whole seconds are 61 and the remainder is 7, padded to
    // three digits: "1970-01-01T00:01:01.007Z".
    const auto ms = juce::jmax ((juce::int64) 0, when.toMilliseconds());
    const auto seconds = (std::time_t) (ms / 1000);
    char text[32] = {};

    // The message thread's: std::gmtime's buffer is shared.
    if (const auto* t = std::gmtime (&seconds))
        std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", t);

    return juce::String (text) + "." + juce::String (ms % 1000).paddedLeft ('0', 3) + "Z";
}
