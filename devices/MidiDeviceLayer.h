#pragma once

#include "devices/TxResult.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <chrono>
#include <memory>

/**
    The MIDI devices as the transport sees them: lists of outputs and inputs,
    opening one of them by its identifier, and word when devices come or go.

    Listing and opening happen on the message thread; an Output's sendMessageNow
    is called on the upload engine's worker thread, and an Input's callback runs
    on the layer's own thread.
*/
class MidiDeviceLayer
{
public:
    /** Why an output did not open. */
    enum class OpenFailure
    {
        none,           ///< it opened
        unavailable,    ///< no such device, or the system would not open it
        inUse,          ///< another program holds the device: nothing can be sent to it now
        noRawDevice,    ///< a device's own port whose raw MIDI device cannot be found or
                        ///< opened: only that device delivers every message whole (Linux)
        noPermission    ///< the system does not let this user open the device (on Linux its
                        ///< raw MIDI device's node: a desktop gives a new device to its user
                        ///< a moment after the device appears)
    };

    /** An open output; deleting it closes the device. */
    class Output
    {
    public:
        virtual ~Output() = default;

        /** Sends the whole message at once and returns what became of it; nothing
            is queued or paced. */
        virtual TxResult sendMessageNow (const juce::MidiMessage&) = 0;

        /** Waits until everything sent so far has left the computer, for at most
            bound while the device takes nothing more: sent once it has, stalled
            when the device stopped taking data, gone when it went away. Called
            on the thread that sends. An output that hands each message over
            whole before sendMessageNow returns has nothing to wait for. */
        virtual TxResult drain (std::chrono::milliseconds bound)
        {
            juce::ignoreUnused (bound);
            return txSent;
        }

        /** False once the device this output was opened on has gone, even when
            a device of the same name and identifier has come in its place.
            Called on the message thread, also while a send runs on another. */
        virtual bool isAlive() { return true; }

        /** Any thread: a send or drain that waits on the device, now or later,
            gives up within about 10 ms as stalled (a message still with the
            device may be cut there). The owner calls it before it closes the
            output, so that the close never waits behind a slow device. A send
            or drain also gives up so when the thread that runs it is asked to exit. */
        void interruptWaits()
        {
            interrupted.store (true);
            wakeWaits();
        }

    protected:
        /** For the waits of sendMessageNow and drain, checked at least every 10 ms. */
        bool shouldStopWaiting() const
        {
            return interrupted.load() || juce::Thread::currentThreadShouldExit();
        }

        /** Any thread: wakes a wait in progress early, where the output can. */
        virtual void wakeWaits() {}

    private:
        std::atomic<bool> interrupted { false };
    };

    /** An open input; delivers nothing until started. Deleting an Input ends its
        callbacks before the destructor returns. */
    class Input
    {
    public:
        virtual ~Input() = default;

        virtual void start() = 0;
        virtual void stop() = 0;
    };

    /** Told that devices may have come or gone. Called on any thread (the layer's
        own, or whichever changed the devices), never while the layer's lists are
        being read; it must only post the news on, not wait or call the layer. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void midiDevicesChanged() = 0;
    };

    virtual ~MidiDeviceLayer() = default;

    /** The devices present now, in the system's order. */
    virtual juce::Array<juce::MidiDeviceInfo> getOutputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getInputs() = 0;

    /** Whether the output with this identifier is a device's own port (a USB
        MIDI device's, say), and not a program's port, a through port or a
        synthesizer of the system's: what a pedal in its update mode shows up
        as. False where the system cannot tell. */
    virtual bool isHardwareOutput (const juce::String& identifier)
    {
        juce::ignoreUnused (identifier);
        return false;
    }

    /** The USB port the device of this output is plugged into, as the system
        names it (on Linux the kernel's path of hub ports, "1-1.4"): the same
        for whatever device the same socket of the same hub takes next. Empty
        where the output is no USB device's or the system does not tell. */
    virtual juce::String usbPortOf (const juce::String& identifier)
    {
        juce::ignoreUnused (identifier);
        return {};
    }

    /** Empty when the system's MIDI can be reached; otherwise why not, in words
        a user can act on (on Linux: the ALSA sequencer's device that is missing,
        or not open to this user). Asked when the lists are empty, as they are
        then. */
    virtual juce::String whyNoMidi()     { return {}; }

    /** nullptr when the device cannot be opened (an unknown identifier included);
        then *whyNot (when given) tells why. */
    virtual std::unique_ptr<Output> openOutput (const juce::String& identifier, OpenFailure* whyNot) = 0;

    /** nullptr when the device cannot be opened. Incoming messages reach callback,
        on the layer's own thread, while the input is started. */
    virtual std::unique_ptr<Input> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) = 0;

    /** Registers a listener (not owned). Once removeListener returns, no call of
        it is running or will come. */
    virtual void addListener (Listener* listener) = 0;
    virtual void removeListener (Listener* listener) = 0;

    /** The layer used by transports built without one: JUCE's real devices unless
        a test installed another. Both are defined beside JuceMidiDeviceLayer. */
    static MidiDeviceLayer& getCurrent();

    /** Installs a layer (not owned: it must outlive every transport built while it
        is installed), or JUCE's real devices again for nullptr. */
    // Test seam: the panel and the main window build their own transport, so their tests hand in devices here.
    static void setCurrent (MidiDeviceLayer* layerOrNullForJuce);
};
