#include "firmware/FirmwareBaseClass.h"

FirmwareBaseClass::FirmwareBaseClass (const juce::String& productName,
                                      const juce::String& versionText,
                                      int revisionNumber)
    : product (productName),
      version (versionText),
      revision (revisionNumber)
{
}

FirmwareBaseClass::~FirmwareBaseClass() = default;
