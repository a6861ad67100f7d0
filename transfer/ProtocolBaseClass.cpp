#include "transfer/ProtocolBaseClass.h"

const double ProtocolBaseClass::Done = 1.0;

ProtocolBaseClass::ProtocolBaseClass (InterfaceBaseClass* transport, FirmwareBaseClass* image)
    : juce::Thread ("Protocol Thread"),
      ProgressClass (this),
      interface (transport),
      firmware (image)
{
}

ProtocolBaseClass::~ProtocolBaseClass() = default;

void ProtocolBaseClass::Upload()
{
    if (isThreadRunning())
    {
        if (getProgress() == Done)
            setProgress (0.0);

        return;
    }

    failed = false;
    setProgress (0.0);
    startThread (juce::Thread::Priority::low);   // one step below the default, as 4 was on the 0..10 scale
}
