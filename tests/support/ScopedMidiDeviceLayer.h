#pragma once

#include "devices/MidiDeviceLayer.h"

/** Installs a layer as MidiDeviceLayer::getCurrent() for its lifetime, then puts
    back the one that was installed before. Message thread only. */
class ScopedMidiDeviceLayer
{
public:
    explicit ScopedMidiDeviceLayer (MidiDeviceLayer& layer)
        : previous (&MidiDeviceLayer::getCurrent())
    {
        MidiDeviceLayer::setCurrent (&layer);
    }

    ~ScopedMidiDeviceLayer()
    {
        MidiDeviceLayer::setCurrent (previous);
    }

private:
    MidiDeviceLayer* const previous;    // not owned

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopedMidiDeviceLayer)
};
