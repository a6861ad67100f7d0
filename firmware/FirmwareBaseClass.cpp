/*
 * Stores an image's identity and formats its version text, leaving the byte pointer and size at
 * their empty defaults for a subclass to set.
 */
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

juce::String FirmwareBaseClass::versionWithRevision (const juce::String& versionText, int revisionNumber)
{
    auto text = versionText;

    // "1.02" with revision 3 becomes "1.02 - R3"; a negative revision is appended too.
    if (revisionNumber != 0)
        text << " - R" << revisionNumber;

    return text;
}
