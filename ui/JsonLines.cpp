#include "ui/JsonLines.h"

#include <cmath>
#include <ctime>

juce::var JsonLines::output (const OutputChoice::Listed& listed, int number)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("number", number);
    o->setProperty ("name", listed.listedName);
    o->setProperty ("identifier", listed.device.identifier);
    o->setProperty ("hardware", listed.hardware);

    if (listed.usbPort.isNotEmpty())
        o->setProperty ("usb_port", listed.usbPort);

    return juce::var (o);
}

juce::var JsonLines::outputs (const juce::Array<OutputChoice::Listed>& listed)
{
    juce::Array<juce::var> list;

    for (int i = 0; i < listed.size(); ++i)
        list.add (output (listed.getReference (i), i + 1));

    return juce::var (list);
}

juce::var JsonLines::image (const ImageReport::Facts& f, const juce::String& source)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("source", source);
    o->setProperty ("messages", (juce::int64) f.messages);
    o->setProperty ("bytes", (juce::int64) f.bytes);
    o->setProperty ("largest_message", (juce::int64) f.largestMessage);
    o->setProperty ("sha256", f.sha256);
    o->setProperty ("normal_pace_ms", milliseconds (f.normalPaceSeconds));
    o->setProperty ("fast_pace_ms", milliseconds (f.fastPaceSeconds));
    o->setProperty ("pace", f.fastPace ? "fast" : "normal");
    return juce::var (o);
}

juce::var JsonLines::event (const juce::String& name, const juce::Time& when,
                            std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("event", name);
    o->setProperty ("time", utc (when));

    for (const auto& p : properties)
        o->setProperty (p.first, p.second);

    return juce::var (o);
}

juce::String JsonLines::line (const juce::var& value)
{
    return juce::JSON::toString (value, true);
}

juce::var JsonLines::milliseconds (double seconds)
{
    return (juce::int64) std::llround (seconds * 1000.0);
}

juce::String JsonLines::utc (const juce::Time& when)
{
    const auto ms = juce::jmax ((juce::int64) 0, when.toMilliseconds());
    const auto seconds = (std::time_t) (ms / 1000);
    char text[32] = {};

    // The message thread's: std::gmtime's buffer is shared.
    if (const auto* t = std::gmtime (&seconds))
        std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", t);

    return juce::String (text) + "." + juce::String (ms % 1000).paddedLeft ('0', 3) + "Z";
}
