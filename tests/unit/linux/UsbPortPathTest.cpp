#include "devices/linux/UsbPortPath.h"

#include <gtest/gtest.h>

// The port path of a card's USB device, read off the card's sysfs path: only
// a USB interface in the folder of its own device gives one.
TEST (UsbPortPath, IsReadOffAUsbInterfaceInItsDevicesFolder)
{
    const struct { const char* path; const char* port; } rows[] = {
        // A device on a hub's port 4, on root port 1 of bus 1.
        { "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.4/1-1.4:1.0", "1-1.4" },
        // Straight on a root port; the emulated controller of the VM.
        { "/sys/devices/platform/dummy_hcd.1/usb2/2-1/2-1:1.1", "2-1" },
        // Hubs three deep, a bus of two digits, a second configuration.
        { "/sys/devices/pci0000:00/0000:00:1d.0/usb12/12-3/12-3.1/12-3.1.2/12-3.1.2.7/12-3.1.2.7:2.3", "12-3.1.2.7" },
        // Not USB: a PCI sound card, a virtual one, the root hub itself.
        { "/sys/devices/pci0000:00/0000:00:1f.3", "" },
        { "/sys/devices/platform/snd_virmidi.0", "" },
        { "/sys/devices/pci0000:00/0000:00:14.0/usb1", "" },
        // The device's folder rather than its interface, and shapes that only look like one.
        { "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.4", "" },
        { "/sys/devices/x/1-1.5/1-1.4:1.0", "" },
        { "/sys/devices/x/1-1./1-1.:1.0", "" },
        { "/sys/devices/x/-1/-1:1.0", "" },
        { "/sys/devices/x/1-1/1-1:", "" },
        { "/sys/devices/x/1-1/1-1:1.0\x1b]0;x", "" },
        { "1-1:1.0", "" },
        { "", "" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (UsbPortPath::fromDevicePath (row.path), juce::String (row.port)) << row.path;
}

TEST (UsbPortPath, ACardThatIsNotThereHasNone)
{
    EXPECT_EQ (UsbPortPath::ofCard (-1), juce::String());
    EXPECT_EQ (UsbPortPath::ofCard (99999), juce::String());
}
