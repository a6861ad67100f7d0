#include "ui/JsonLines.h"
#include "devices/Utf8Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace
{
    /** A text holding exactly these bytes, as JUCE keeps what it is given
        (JUCE's String::fromUTF8, say, of a name from the system). */
    juce::String fromBytes (const char* bytes)
    {
        return juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + std::strlen (bytes)));
    }

    bool isPrintableAscii (const juce::String& line)
    {
        for (const auto* c = line.toRawUTF8(); *c != 0; ++c)
            if (*c < 0x20 || *c > 0x7e)
                return false;

        return true;
    }

    const char* const format = "\"format\": \"veltrava-updater\", \"format_version\": 1, \"updater_version\": \"" JUCE_APPLICATION_VERSION_STRING "\"";
}

// The shapes: one line each, every object naming the format and its version,
// the fields in the order the manual page lists them.
TEST (JsonLines, ShapesAreOneLineWithTheFormatAndTheirFields)
{
    const OutputChoice::Listed pedal { juce::MidiDeviceInfo ("Pedal \"MIDI\" 1", "24-0"), "Pedal \"MIDI\" 1", true, "1-1.4" };
    EXPECT_EQ (JsonLines::line (JsonLines::output (pedal, 2)),
               "{\"number\": 2, \"name\": \"Pedal \\\"MIDI\\\" 1\", \"identifier\": \"24-0\", \"hardware\": true, \"usb_port\": \"1-1.4\"}");
    EXPECT_EQ (JsonLines::line (JsonLines::outputs ({})), juce::String ("{") + format + ", \"outputs\": []}");
    EXPECT_EQ (JsonLines::line (JsonLines::outputs ({ pedal })),
               juce::String ("{") + format + ", \"outputs\": [" + JsonLines::line (JsonLines::output (pedal, 1)) + "]}");

    const auto end = JsonLines::line (JsonLines::event ("end", juce::Time (1797579005123LL),
                                                        { { "exit_status", 0 }, { "elapsed_ms", JsonLines::milliseconds (8.1234567) },
                                                          { "output", juce::var() } }));
    EXPECT_EQ (end, juce::String ("{\"event\": \"end\", \"time\": \"2026-12-18T07:30:05.123Z\", ") + format
                      + ", \"exit_status\": 0, \"elapsed_ms\": 8123, \"output\": null}");

    const auto image = JsonLines::image (ImageReport::of (nullptr, 0, true), "built-in");
    EXPECT_EQ (JsonLines::line (image),
               "{\"source\": \"built-in\", \"messages\": 0, \"bytes\": 0, \"largest_message\": 0, \"sha256\": "
               "\"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\", \"normal_pace_ms\": 0, "
               "\"fast_pace_ms\": 0, \"pace\": \"fast\"}");

    // An image not read: the same keys, its source, every fact null.
    EXPECT_EQ (JsonLines::line (JsonLines::unreadImage ("a.syx")),
               "{\"source\": \"a.syx\", \"messages\": null, \"bytes\": null, \"largest_message\": null, \"sha256\": null, "
               "\"normal_pace_ms\": null, \"fast_pace_ms\": null, \"pace\": null}");

    EXPECT_EQ (JsonLines::line (JsonLines::validImage (ImageReport::of (nullptr, 0, true), "built-in")),
               juce::String ("{") + format + ", \"valid\": true, \"image\": " + JsonLines::line (image) + "}");
    EXPECT_EQ (JsonLines::line (JsonLines::invalidImage ("a.syx", "a.syx not found")),
               juce::String ("{") + format + ", \"valid\": false, \"image\": " + JsonLines::line (JsonLines::unreadImage ("a.syx"))
                 + ", \"message\": \"a.syx not found\"}");
}

// Values JSON has no form for are null, never a word a reader refuses.
TEST (JsonLines, ValuesWithoutAJsonFormAreNull)
{
    const std::pair<juce::var, const char*> cases[] = {
        { juce::var(),                                   "null" },
        { juce::var::undefined(),                        "null" },
        { juce::var (std::numeric_limits<double>::infinity()), "null" },
        { juce::var (std::nan ("")),                     "null" },
        { juce::var (0.25),                              "0.25" },
        { juce::var ((juce::int64) 1 << 40),             "1099511627776" },
        { juce::var (-3),                                "-3" },
        { juce::var (false),                             "false" },
        { juce::var (juce::Array<juce::var> { 1, "a" }), "[1, \"a\"]" },
    };

    for (const auto& [value, written] : cases)
        EXPECT_EQ (JsonLines::line (value), written);
}

// Whatever bytes a name, a path or a system's message holds, every kind of
// line is one line of printable ASCII that a JSON reader takes: control
// characters as \u00XX, other characters beyond ASCII as \uXXXX, and each
// longest start of a sequence that is not UTF-8 as one U+FFFD, whether the
// text holds the bytes or was read from them with Utf8Text (as the command
// line is).
TEST (JsonLines, EveryLineIsJsonWhateverBytesItsTextsHold)
{
    const struct { const char* bytes; const char* written; } table[] = {
        { "bell\a",                    "\"bell\\u0007\"" },
        { "a\tb\nc\rd\b\f",            "\"a\\u0009b\\u000ac\\u000dd\\u0008\\u000c\"" },
        { "\x1b[31mred\x1b[0m",        "\"\\u001b[31mred\\u001b[0m\"" },
        { "del\x7f",                   "\"del\\u007f\"" },
        { "nel\xc2\x85",               "\"nel\\u0085\"" },                      // a control character beyond ASCII
        { "say \"hi\" C:\\dir/",       "\"say \\\"hi\\\" C:\\\\dir/\"" },
        { "P\xc3\xa9" "dale",          "\"P\\u00e9dale\"" },
        { "\xf0\x9f\x8e\xb8",          "\"\\ud83c\\udfb8\"" },                  // beyond the first plane: a pair
        { "caf\xe9",                   "\"caf\\ufffd\"" },                      // Latin-1
        { "a\x80" "b",                 "\"a\\ufffdb\"" },                       // a stray continuation byte
        { "\xff\xfe",                  "\"\\ufffd\\ufffd\"" },                  // bytes that never start a character
        { "\xe2\x82x",                 "\"\\ufffdx\"" },                        // cut short
        { "end\xe2\x82",               "\"end\\ufffd\"" },                      // cut short at the end
        { "\xc0\xaf",                  "\"\\ufffd\\ufffd\"" },                  // an overlong '/'
        { "\xed\xa0\x80",              "\"\\ufffd\\ufffd\\ufffd\"" },           // a surrogate
        { "\xf4\x90\x80\x80",          "\"\\ufffd\\ufffd\\ufffd\\ufffd\"" },    // beyond U+10FFFF
    };

    const auto when = juce::Time (1797579005123LL);
    const auto facts = ImageReport::of (nullptr, 0, false);

    for (const auto& row : table)
    {
        const auto text = fromBytes (row.bytes);
        SCOPED_TRACE (row.written);
        const auto value = JsonLines::line (text);
        EXPECT_EQ (value, row.written);
        const auto read = Utf8Text::fromBytes (row.bytes);
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (read.toRawUTF8(), (int) std::strlen (read.toRawUTF8())));
        EXPECT_EQ (JsonLines::line (read), row.written);
        const auto readBack = juce::JSON::parse ("[" + value + "]")[0].toString();

        const OutputChoice::Listed listed { juce::MidiDeviceInfo (text, text), text, true, text };
        const auto output = JsonLines::output (listed, 1);

        // Each kind of line, and where in it the text is, to be read back.
        const struct { const char* kind; juce::var value; int times; std::function<juce::var (const juce::var&)> at; } lines[] = {
            { "list", JsonLines::outputs ({ listed }), 3,
              [] (const juce::var& v) { return v["outputs"][0]["name"]; } },
            { "check", JsonLines::validImage (facts, text), 1,
              [] (const juce::var& v) { return v["image"]["source"]; } },
            { "check, not valid", JsonLines::invalidImage (text, text), 2,
              [] (const juce::var& v) { return v["message"]; } },
            { "waiting_for_output", JsonLines::event ("waiting_for_output", when, { { "seconds", 5 } }), 0,
              [] (const juce::var& v) { return v["event"]; } },
            { "start", JsonLines::event ("start", when, { { "output", output }, { "image", JsonLines::image (facts, text) } }), 4,
              [] (const juce::var& v) { return v["output"]["usb_port"]; } },
            { "end", JsonLines::event ("end", when, { { "output", output }, { "image", JsonLines::unreadImage (text) },
                                                      { "message", text } }), 5,
              [] (const juce::var& v) { return v["image"]["source"]; } },
            { "summary", JsonLines::event ("summary", when, { { "message", text } }), 1,
              [] (const juce::var& v) { return v["message"]; } },
        };

        for (const auto& l : lines)
        {
            SCOPED_TRACE (l.kind);
            const auto line = JsonLines::line (l.value);
            EXPECT_TRUE (isPrintableAscii (line)) << line;

            juce::var parsed;
            ASSERT_TRUE (juce::JSON::parse (line, parsed).wasOk()) << line;
            EXPECT_EQ (parsed["format"].toString(), JsonLines::formatName);
            EXPECT_EQ ((int) parsed["format_version"], JsonLines::formatVersion);

            EXPECT_EQ (line.length() - line.replace (row.written, "").length(),
                       l.times * (int) std::strlen (row.written)) << line;

            if (l.times > 0)
            {
                EXPECT_EQ (l.at (parsed).toString(), readBack) << line;
            }
        }
    }

    // A key is written as any text.
    auto* o = new juce::DynamicObject();
    o->setProperty ("k\ae", 1);
    EXPECT_EQ (JsonLines::line (juce::var (o)), "{\"k\\u0007e\": 1}");
}
