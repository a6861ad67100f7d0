#pragma once

#include "transfer/InterfaceBaseClass.h"
#include "transfer/KVTime.h"
#include "transfer/ProtocolBaseClass.h"
#include "transfer/UploadTiming.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>

/**
    Sends an image as SysEx messages, one Tx per message, with a pause after
    each measured on the monotonic clock from just before the send that the
    transport accepted: length / 3 + 10 ms, or 15 ms when the image is marked
    for full speed. The worker sleeps until each pause's deadline.

    The image is checked whole before anything is sent; a broken or empty image
    is refused. A receiver that is full gets the same message again until it
    takes it, for as long as it keeps taking data; once it has taken nothing
    for a second the status says that the updater waits for the pedal, and
    after stallLimitMs of that the transfer fails. An output that is closed, gone
    or stalled ends the transfer as failed. After the last message's pause the
    transport is flushed: the transfer completes once the last byte has left.
    An exit request lets the pause in progress run out, but for at most one
    second after the request.

    The engine publishes its state and nothing else: the outcome (running,
    completed, failed, stopped), the progress, and the status text, which names
    the reason of a failure. It never touches a component and never ends the
    application: what the window enables and shows, and when the program quits,
    is decided by those who listen.
*/
class BasicSysexProtocolClass : public ProtocolBaseClass,
                                public KVTime
{
public:
    /** timing: not owned, must outlive the protocol; nullptr for UploadTiming::standard().
        It is the engine's test seam. */
    BasicSysexProtocolClass (InterfaceBaseClass* interface, FirmwareBaseClass* firmware,
                             UploadTiming* timing = nullptr);

    /** Stops the worker (waiting up to 2000 ms) before anything is released. */
    ~BasicSysexProtocolClass() override;

    /** Called on the message thread. */
    void Upload() override;

    /** Called on the worker thread. */
    void run() override;

    /** The exact fraction of the image sent in the current (or last) transfer. Any thread. */
    double getFraction() const;

    /** Asks the transfer to end as stopped without cutting anything: a message
        being written still goes whole and its pause runs out; a message that
        waits for a full receiver is not sent; then the transport is flushed,
        so that every message sent reaches the device before the transfer
        ends (Flush's bound holds for a device that takes nothing). Unlike an
        exit request (which also interrupts a device's waits, and ends such a
        flush at once), it leaves the device alone. Any thread; asking again
        changes nothing. */
    void stopAfterMessage() override;

    /** Whether the transfer waits for a receiver that has taken nothing for a
        second (the status then says waitingText). Any thread. */
    bool isWaitingForReceiver() const;

    /** Whether the last transfer ended as stopped before the device had taken
        every message sent: an exit request, or a flush that failed. The last
        messages counted as sent may then not have reached the device whole.
        Any thread. */
    bool endedWithMessagesPending() const;

    /** The messages of the current (or last) transfer sent whole, their pauses
        run out. Any thread. */
    uint64_t getMessagesSent() const;

    /** How the link behaved in the current (or last) transfer: what a summary
        of it and a bench's record tell. */
    struct Link
    {
        uint64_t pauseFloorMs = 0;          ///< the pauses owed after the messages sent whole: the least
                                            ///< time they could take
        double elapsedSeconds = 0;          ///< from the start to now, or to the end (the last flush included)
        int pedalPauses = 0;                ///< times the receiver took nothing for a second or more
                                            ///< (the status said waitingText)
        double longestIdleSeconds = 0;      ///< the longest time the receiver took no data
        uint64_t longestIdleAtMessage = 0;  ///< the message (from 1) it was offered then; 0: it never refused one
    };

    /** Any thread. */
    Link getLink() const;

    /** Why the last transfer failed on its output, in a terminal's words: the
        status text says what to do in the window ("Select it, retry"), this
        what to do at a terminal. Empty when it did not fail so (it runs,
        completed, was stopped, or its image could not be sent: the status
        text says that in any words). Any thread. */
    juce::String getFailureTextForTerminal() const;

    /** How long a receiver may refuse one message before the transfer fails. */
    static constexpr int stallLimitMs = InterfaceBaseClass::stallLimitMs;

    /** Status texts. */
    static const char* const uploadingText;
    static const char* const waitingText;
    static const char* const completedText;
    static const char* const noOutputText;
    static const char* const outputGoneText;
    static const char* const stalledText;
    static const char* const lostText;

protected:
    bool startWorker() override                    { return timing.startWorker (*this); }

private:
    class ExitWake;

    int sendWhenAccepted (const uint8_t* message, unsigned long length);
    /** Notes, for getLink, a time the receiver took no data, and whether it was long enough to be said. */
    void noteIdle (UploadTiming::Clock::duration idle, bool waitShown);
    /** The link's time stops: the transfer ends, whichever way. Before finishTransfer. */
    void endLinkTiming();
    void pauseAfterSend (unsigned long length);
    void fail (const juce::String& reason);
    /** fail() for a device's result: its status text, and the result kept for getFailureTextForTerminal. */
    void failOn (int txResult);
    static const char* failureText (int txResult, bool onTerminal) noexcept;

    double fraction = 0.0;
    uint64_t messagesSent = 0;
    std::atomic<bool> stopAsked { false };          // stopAfterMessage was called; cleared by Upload
    std::atomic<bool> stopUndrained { false };      // stopped with messages the device may not have taken
    std::atomic<bool> waitingForReceiver { false }; // the status says waitingText
    std::atomic<int> failedOn { 0 };                // failOn's result, txSent (0) when none; cleared by Upload
    Link link;                                      // under fractionLock
    UploadTiming::Clock::time_point transferStart;  // under fractionLock
    bool transferTimed = false;                     // under fractionLock: link.elapsedSeconds is final
    juce::CriticalSection fractionLock;             // the one lock for every read and write of fraction, messagesSent and link
    const uint8_t* cursor = nullptr;                // the worker's read position
    UploadTiming::Clock::time_point messageStart;   // just before the accepted Tx of the current message

    UploadTiming& timing;                                       // not owned
    UploadTiming::Wake wake;                                    // signalled by an exit request
    std::unique_ptr<ExitWake> exitWake;                         // registered with this thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasicSysexProtocolClass)
};
