#include "transfer/devices/MidiDeviceLayer.h"

#include "transfer/devices/JuceMidiDeviceLayer.h"

#include <atomic>

namespace
{
    std::atomic<MidiDeviceLayer*> installedLayer { nullptr };   // not owned
}

MidiDeviceLayer& MidiDeviceLayer::getCurrent()
{
    if (auto* layer = installedLayer.load())
        return *layer;

    // Holds no state of its own, so it may live until the process ends.
    static JuceMidiDeviceLayer juceDevices;
    return juceDevices;
}

void MidiDeviceLayer::setCurrent (MidiDeviceLayer* layerOrNullForJuce)
{
    installedLayer.store (layerOrNullForJuce);
}
