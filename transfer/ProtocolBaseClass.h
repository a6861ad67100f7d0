#pragma once

#include <functional>
#include <memory>

#include "transfer/ProgressClass.h"

#include <atomic>

class InterfaceBaseClass;
class FirmwareBaseClass;

/**
    The upload protocol: a worker thread named "Protocol Thread" that moves one
    firmware image through one transport, and the progress of that transfer.

    The protocol holds plain pointers to the transport and the image and owns
    neither; its owner keeps both alive until the protocol has been deleted.
    The worker never takes the message thread's lock: whatever it changes on
    the message thread's side it posts there.
*/
class ProtocolBaseClass : public juce::Thread,
                          public ProgressClass
{
public:
    /** The progress of a completed transfer. */
    static const double Done;

    /** The status of a transfer whose worker thread could not be started. */
    static const char* const noWorkerText;

    /** How the last transfer ended. */
    enum class Outcome
    {
        none,       ///< no transfer has started
        running,    ///< started and not yet ended (sending or completing)
        completed,  ///< every message was sent
        failed,     ///< the image was refused, or the output stopped taking messages
        stopped     ///< ended by an exit request before the last message
    };

    ProtocolBaseClass (InterfaceBaseClass* interface, FirmwareBaseClass* firmware);
    ~ProtocolBaseClass() override;

    /** Called on the worker thread: the transfer itself. It ends with finishTransfer. */
    void run() override = 0;

    /** Starts a transfer unless one is running; a running transfer, whether it
        is still sending or already completing, is left as it is. Called on the
        message thread. */
    virtual void Upload();

    /** Any thread. */
    Outcome getOutcome() const noexcept            { return outcome.load(); }
    bool isTransferRunning() const noexcept        { return getOutcome() == Outcome::running; }
    bool lastTransferFailed() const noexcept       { return getOutcome() == Outcome::failed; }

    /** Whether the last Upload failed for want of a worker thread, so that
        nothing was sent. Any thread. */
    bool workerFailedToStart() const noexcept      { return noWorker.load(); }

    /** Asks the transfer to end as stopped without cutting a message, where the
        engine can; here, an exit request. Any thread. */
    virtual void stopAfterMessage()                { signalThreadShouldExit(); }

    /** Deletes an update's parts in the one safe order, the window's and the
        terminal's alike: the protocol first, as its destructor stops the
        worker that uses the other two; then (after `between`, for the owner's
        other parts) the transport it sends through; then the image it reads.
        Message thread. */
    template <typename Protocol, typename Transport, typename Image>
    static void tearDown (std::unique_ptr<Protocol>& protocol, std::unique_ptr<Transport>& transport,
                          std::unique_ptr<Image>& image, const std::function<void()>& between = nullptr)
    {
        protocol.reset();

        if (between)
            between();

        transport.reset();
        image.reset();
    }

protected:
    /** The worker's last step: records how the transfer ended and sends a change
        message, even when nothing else changed, so that a listener always hears
        that the transfer is over. Worker thread. */
    void finishTransfer (Outcome how);

    /** Starts the worker thread; false when there is none to be had. Message thread. */
    virtual bool startWorker()                     { return startThread(); }

    InterfaceBaseClass* const interface;    // not owned
    FirmwareBaseClass* const firmware;      // not owned

private:
    std::atomic<Outcome> outcome { Outcome::none };
    std::atomic<bool> noWorker { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProtocolBaseClass)
};
