#pragma once

#include "devices/MidiDeviceLayer.h"
#include "devices/MidiDeviceWatcher.h"

#include <mutex>
#include <vector>

/**
    The MIDI devices of the system: listed and inputs opened through JUCE's
    MidiOutput and MidiInput. Outputs are the platform's own where the project
    has them, so that every send's result is seen: on Linux a hardware port's
    raw MIDI device (RawMidiOutput on an AlsaRawMidiPort) or else an
    AlsaSequencerOutput, a WinMmMidiOutput on Windows. Devices that come and go
    are reported to the listeners through the platform's MidiDeviceWatcher: on
    Linux the sequencer's announcements, on Windows WinMM's list read twice a
    second. Elsewhere (and in the build that asks for JUCE's layer alone)
    outputs are JUCE's, whose sends report nothing, and no change is reported.

    openPlatformOutput, isPlatformHardwareOutput, platformUsbPortOf,
    whyPlatformHasNoMidi, quietenPlatformLibrary and
    MidiDeviceWatcher::make are defined in the platform's file (devices/linux,
    devices/windows or devices/generic, JuceMidiDeviceLayer_<platform>.cpp),
    which the build chooses.

    Where the system offers no MIDI (on Linux: no ALSA sequencer), the lists are
    empty and every open gives nullptr. The watcher's thread runs only while a
    listener is registered.
*/
class JuceMidiDeviceLayer : public MidiDeviceLayer
{
public:
    JuceMidiDeviceLayer();
    ~JuceMidiDeviceLayer() override;

    juce::Array<juce::MidiDeviceInfo> getOutputs() override;
    juce::Array<juce::MidiDeviceInfo> getInputs() override;
    std::unique_ptr<Output> openOutput (const juce::String& identifier, OpenFailure* whyNot) override;
    bool isHardwareOutput (const juce::String& identifier) override     { return isPlatformHardwareOutput (identifier); }
    juce::String usbPortOf (const juce::String& identifier) override    { return platformUsbPortOf (identifier); }
    juce::String whyNoMidi() override                                   { return whyPlatformHasNoMidi(); }
    std::unique_ptr<Input> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override;
    void addListener (Listener* listener) override;
    void removeListener (Listener* listener) override;

private:
    class JuceInput;

    /** The platform's output for that identifier, or nullptr (and *whyNot, when
        given, set where the platform can tell why). */
    static std::unique_ptr<Output> openPlatformOutput (const juce::String& identifier, OpenFailure* whyNot);

    /** Whether the platform tells that output apart as a device's own port:
        on Linux a kernel client's hardware port with a card, on Windows an
        output whose technology WinMM gives as a MIDI hardware port. */
    static bool isPlatformHardwareOutput (const juce::String& identifier);

    /** Where the output's USB device is plugged in, where the platform tells:
        on Linux the kernel's port path of a device's own port's card (none on
        Windows: WinMM gives no location). */
    static juce::String platformUsbPortOf (const juce::String& identifier);

    /** Why the platform's MIDI cannot be reached; empty where it can, or where
        the platform cannot tell (Linux tells of the ALSA sequencer). */
    static juce::String whyPlatformHasNoMidi();

    /** The devices with their names as the system gives them (MidiSystemNames). */
    static juce::Array<juce::MidiDeviceInfo> withPlatformNames (juce::Array<juce::MidiDeviceInfo> devices);

    /** Keeps the system's MIDI library from writing its own error lines to
        standard error (alsa-lib's); the layer says what matters. Called once,
        as the layer is made. */
    static void quietenPlatformLibrary();

    void notifyListeners();

    std::mutex listenerLock;                    // guards listeners and watcher; held while they are called
    std::vector<Listener*> listeners;           // not owned
    std::unique_ptr<MidiDeviceWatcher> watcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceMidiDeviceLayer)
};
