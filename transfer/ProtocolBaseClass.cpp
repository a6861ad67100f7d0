#include "transfer/ProtocolBaseClass.h"

const double ProtocolBaseClass::Done = 1.0;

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
    setProgress (0.0);
    startThread();
}

void ProtocolBaseClass::finishTransfer (Outcome how)
{
    jassert (how != Outcome::running && how != Outcome::none);

    outcome = how;
    sendChangeMessage();
}
