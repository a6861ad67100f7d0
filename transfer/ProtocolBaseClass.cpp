#include "transfer/ProtocolBaseClass.h"

const double ProtocolBaseClass::Done = 1.0;

const char* const ProtocolBaseClass::noWorkerText =
    "Update failed: no thread to send with. Retry.";

ProtocolBaseClass::ProtocolBaseClass (InterfaceBaseClass* transport, FirmwareBaseClass* image)
    : juce::Thread ("Protocol Thread"),
      interface (transport),
      firmware (image)
{
}

ProtocolBaseClass::~ProtocolBaseClass() = default;

void ProtocolBaseClass::Upload()
{
    if (isTransferRunning())
        return;

    // The last transfer has announced its end; its worker may still be on its
    // way out of run().
    if (! waitForThreadToExit (1000))
        return;

    outcome = Outcome::running;
    noWorker = false;
    setProgress (0.0);

    // A transfer whose worker never started has failed, and says why: left
    // running, it would keep the button and the list disabled, and an
    // unattended run would never end.
    if (! startWorker())
    {
        noWorker = true;
        setProgressText (noWorkerText);
        finishTransfer (Outcome::failed);
    }
}

void ProtocolBaseClass::finishTransfer (Outcome how)
{
    jassert (how != Outcome::running && how != Outcome::none);

    outcome = how;
    sendChangeMessage();
}
