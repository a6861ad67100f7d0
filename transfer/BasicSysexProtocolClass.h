#pragma once

#include "transfer/KVTime.h"
#include "transfer/ProtocolBaseClass.h"

#include <cstdint>

/**
    Sends an image as SysEx messages, one Tx per message, with a pause after
    each measured from just before the send: length / 3 + 10 ms, or at least
    15 ms when the image is marked for full speed.

    The image is checked whole before anything is sent; a broken or empty image
    is refused. An exit request lets the pause in progress run out, but for at
    most one second, so the worker returns promptly even after a huge message. When the transport reports that no output was open, the
    transfer stops at once and is reported as failed.
*/
class BasicSysexProtocolClass : public ProtocolBaseClass,
                                public KVTime
{
public:
    BasicSysexProtocolClass (InterfaceBaseClass* interface, FirmwareBaseClass* firmware);

    /** Stops the worker (waiting up to 2000 ms) before anything is released. */
    ~BasicSysexProtocolClass() override;

    /** Called on the message thread. */
    void Upload() override;

    /** Called on the worker thread. */
    void run() override;

    /** The exact fraction of the image sent in the current (or last) transfer. */
    double getFraction() const;

    /** The pause owed after a message of this length. */
    static uint32_t pauseAfter (unsigned long messageLength, bool fullSpeed) noexcept;

    /** Status texts. */
    static const char* const uploadingText;
    static const char* const completedText;
    static const char* const noOutputText;

protected:
    // A subclass that overrides these must stop the worker in its own
    // destructor: the worker calls them until it has returned.

    /** The pause owed after a message, from the image's pacing flag.
        Called on the worker thread after each send. */
    virtual uint32_t pauseFor (unsigned long messageLength);

    /** One sleep between two checks of a pause. Called on the worker thread. */
    virtual void pauseSleep (int milliseconds);

private:
    void fail (const juce::String& reason);
    void setTransportEnabled (bool shouldBeEnabled);

    double fraction = 0.0;
    juce::CriticalSection fractionLock;     // the one lock for every read and write of fraction
    const uint8_t* cursor = nullptr;        // the worker's read position
    uint32_t messageStart = 0;              // counter value just before the current Tx

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasicSysexProtocolClass)
};
