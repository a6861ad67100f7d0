#pragma once

#include <juce_core/juce_core.h>

/**
    Where a sound card's USB device is plugged in, as the kernel names the
    port: the path of hub ports from the bus, "1-1.4" being bus 1, port 1 of
    its root hub, then port 4 of the hub there. It stays the same for
    whatever device the same socket of the same hub takes next, whatever the
    device calls itself or the card's number; a bench can name a socket by it.

    Any thread; ofCard reads sysfs.
*/
class UsbPortPath
{
public:
    /** From the resolved sysfs path of a card's device, which for a USB
        device's card is the USB interface it sits on
        (".../usb1/1-1/1-1.4/1-1.4:1.0"): its device's port ("1-1.4"). Empty
        for any other path. Pure. */
    static juce::String fromDevicePath (const juce::String& resolvedPath);

    /** Of ALSA's card number card (/sys/class/sound/cardN/device); empty for a
        card that is no USB device's, or that is gone. */
    static juce::String ofCard (int card);

private:
    UsbPortPath() = delete;
};
