#pragma once

#include "devices/MidiDeviceLayer.h"
#include "devices/TxResult.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class OutputConnection;

/**
    The transport: at once the on-screen control with which a device is chosen
    and the byte channel to and from that device.

    Devices are numbered by their 1-based position in the transport's list;
    0 names no device. Tx and Flush are called on the upload engine's worker
    thread, every other operation on the message thread. A transport sends a
    change message whenever a device may have been opened or closed.
*/
class InterfaceBaseClass : public juce::Component,
                           public juce::ChangeBroadcaster
{
public:
    /** How long a receiver may take no data before a transfer through it fails:
        a pedal erasing or writing flash pauses for far less. */
    static constexpr int stallLimitMs = txStallLimitMs;

    InterfaceBaseClass() = default;
    ~InterfaceBaseClass() override = default;

    // The transport's own operations, in this order: every transport overrides
    // these six, and needs no more to work with the engine and the panel.

    /** Copies up to length received bytes, oldest first; returns the count. Never waits. */
    virtual unsigned long Rx (void* buffer, unsigned long length) = 0;

    /** Sends the bytes unchanged, as one message, on the open output, at once.
        Returns txSent when they went, whole, to an open output; otherwise one of the
        other TxResult values, and nothing of the message was sent. A transport
        that returns 0 (txSent) in every case is taken at its word.
        Called on the worker thread; adds no pause of its own. */
    virtual int Tx (const void* data, unsigned long length) = 0;

    /** True when the devices a transfer needs are open. */
    virtual bool IsConnected() = 0;

    /** The height the transport's controls need (not the component's current height). */
    virtual int getHeight() = 0;

    /** Selects an output (or input) by number, as if the user had picked it;
        a number that names none leaves none open. */
    virtual void setOutputDevice (int id) = 0;
    virtual void setInputDevice (int id) = 0;

    // Operations added since, after the six so that a transport of the six
    // alone keeps its place; each has a default that such a transport lives with.

    /** Waits until every message handed to Tx has left the computer, for at most
        about stallLimitMs while the receiver takes nothing. Returns txSent once
        it has (at once when nothing is pending), or txNoOutput, txGone or
        txStalled. Called on the worker thread after the last Tx of a transfer.
        By default txSent at once: a transport whose Tx hands each message over
        whole before it returns has nothing to wait for. */
    virtual int Flush();

    /** Selects the output with that device's identifier, as if the user had
        picked it, wherever the transport's list now has it; none when the
        list has no such device. An output chosen elsewhere (on the command
        line) comes here, so that a device that came or went meanwhile shifts
        nothing.

        By default it finds the device in MidiDeviceLayer::getCurrent()'s
        outputs and calls setOutputDevice with its 1-based position there (0,
        none, when it is not listed or the identifier is empty): right for a
        transport that numbers its outputs as the system lists them. Then a
        device that comes or goes between that reading and the transport's own
        can still shift the number; a transport that can open by identifier,
        or numbers otherwise, overrides it (the program's transports do). */
    virtual void selectOutput (const juce::MidiDeviceInfo& device);

    /** Why there is no output to pick, where the system tells: empty while an
        output is listed (MidiDeviceLayer::whyNoMidi, as of the last reading).
        By default empty: the transport tells nothing. */
    virtual juce::String getWhyNoOutputs() const;

    /** Why an output did not open, where the user can do something about it. */
    enum class Refusal
    {
        none,           ///< it opened, or it failed for no reason worth a box
        inUse,          ///< another program holds the device
        noRawDevice     ///< a device's own port whose raw MIDI device cannot be
                        ///< found or opened (Linux): no other way delivers whole
    };

    /** The words for a refusal, the same in a window's message box and on a
        terminal: a box's title (empty for none), and the text that names the
        output and says what to do. */
    static juce::String refusalTitle (Refusal why);
    static juce::String refusalText (Refusal why, const juce::String& outputName);

    /** Why the last try to open an output was refused. Message thread. */
    Refusal getLastRefusal() const noexcept             { return lastRefusal; }

    /** Called on the message thread when an output was refused for one of
        these reasons, with the output's name, right after the try to open it.
        The transport itself shows nothing. */
    std::function<void (Refusal, const juce::String& outputName)> onOutputRefused;

protected:
    /** The transports' one way to open an output: closes what output had open
        and opens that device on it (none for an empty identifier), and notes
        why it was refused (getLastRefusal). Nothing can be sent to a device
        that another program holds, or to a device's port whose raw device is
        missing, and the user can do something about either: such a refusal
        is told to onOutputRefused, after whenRefused has run (a list that
        shows the refusal, say). Message thread. */
    void openOutputOn (OutputConnection& output, const juce::MidiDeviceInfo& device,
                       const std::function<void()>& whenRefused = nullptr);

private:
    Refusal lastRefusal = Refusal::none;        // message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InterfaceBaseClass)
};
