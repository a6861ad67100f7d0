/*
 * Turns an ALSA card number into the USB port path of its device: ofCard resolves the card's sysfs
 * link, and fromDevicePath accepts the result only when its last two folders fit a USB interface
 * inside its device.
 */
#include "devices/linux/UsbPortPath.h"

#include <climits>
#include <cstdlib>

namespace
{
    // "B-P", "B-P.P", ... : a bus number, a dash, then port numbers joined by dots.
    bool isPortPath (const juce::String& text)
    {
        const auto bus = text.upToFirstOccurrenceOf ("-", false, false);
        const auto ports = text.fromFirstOccurrenceOf ("-", false, false);

        if (bus.isEmpty() || ! bus.containsOnly ("0123456789") || ports.isEmpty())
            return false;

        juce::StringArray numbers;
        numbers.addTokens (ports, ".", {});

        // A doubled or trailing dot leaves an empty token, so "1-1..4" is refused.
        for (const auto& n : numbers)
            if (n.isEmpty() || ! n.containsOnly ("0123456789"))
                return false;

        return true;
    }
}

juce::String UsbPortPath::fromDevicePath (const juce::String& resolvedPath)
{
    juce::StringArray parts;
    parts.addTokens (resolvedPath, "/", {});
    parts.removeEmptyStrings();

    if (parts.size() < 2)
        return {};

    // The interface, "PORTPATH:CONFIG.INTERFACE", in the folder of its device,
    // which is named by the port path alone.
    const auto& interface = parts[parts.size() - 1];
    const auto port = interface.upToFirstOccurrenceOf (":", false, false);
    const auto rest = interface.fromFirstOccurrenceOf (":", false, false);

    // For ".../1-1.4/1-1.4:1.0" port is "1-1.4", the same as the parent folder, and rest is "1.0";
    // a PCI address such as "0000:00:1f.3" fails, since "0000" has no dash.
    if (! interface.containsChar (':') || ! isPortPath (port) || parts[parts.size() - 2] != port
        || rest.isEmpty() || ! rest.containsOnly ("0123456789."))
        return {};

    return port;
}

juce::String UsbPortPath::ofCard (int card)
{
    if (card < 0)
        return {};

    const auto link = "/sys/class/sound/card" + juce::String (card) + "/device";
    char resolved[PATH_MAX] = {};

    // The port is read from the folder names of the link's target, so the link itself will not do.
    if (::realpath (link.toRawUTF8(), resolved) == nullptr)
        return {};

    return fromDevicePath (juce::String::fromUTF8 (resolved));
}
