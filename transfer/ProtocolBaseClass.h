#pragma once

#include "transfer/ProgressClass.h"

#include <atomic>

class InterfaceBaseClass;
class FirmwareBaseClass;

/**
    The upload protocol: a worker thread named "Protocol Thread" that moves one
    firmware image through one transport, and the progress of that transfer.

    The protocol holds plain pointers to the transport and the image and owns
    neither; its owner keeps both alive until the protocol has been deleted.
*/
class ProtocolBaseClass : public juce::Thread,
                          public ProgressClass
{
public:
    /** The progress of a completed transfer. */
    static const double Done;

    ProtocolBaseClass (InterfaceBaseClass* interface, FirmwareBaseClass* firmware);
    ~ProtocolBaseClass() override;

    /** Called on the worker thread: the transfer itself. */
    void run() override = 0;

    /** Starts a transfer when the worker is idle. Called on the message thread. */
    virtual void Upload();

    /** True when the last transfer ended in failure (nothing sent, or the output went
        away); false while a transfer runs and after one that completed. */
    bool lastTransferFailed() const noexcept { return failed.load(); }

protected:
    InterfaceBaseClass* const interface;    // not owned
    FirmwareBaseClass* const firmware;      // not owned

    std::atomic<bool> failed { false };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProtocolBaseClass)
};
