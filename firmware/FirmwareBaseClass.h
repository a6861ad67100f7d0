#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    A firmware image: its identity, its pacing flag and a pointer to its bytes.

    The base never owns the bytes. A subclass points codePtr at bytes it keeps
    valid and unchanged for as long as the image exists, and sets size once, in
    its constructor. Owners hold and delete images through this class.
*/
class FirmwareBaseClass
{
public:
    FirmwareBaseClass (const juce::String& product, const juce::String& version, int revision);
    virtual ~FirmwareBaseClass();

    void setFullSpeed (int value)               { fullSpeed = value; }
    int getFullSpeed() const                    { return fullSpeed; }

    const uint8_t* getCodePtr() const           { return codePtr; }
    uint64_t getSize() const                    { return size; }

    void setProduct (const juce::String& name)  { product = name; }
    juce::String getProduct() const             { return product; }
    juce::String getVersion() const             { return version; }
    int getRevision() const                     { return revision; }

    /** A version as the windows show it: followed by " - R" and the revision
        in decimal when the revision is not 0. */
    static juce::String versionWithRevision (const juce::String& version, int revision);

protected:
    const uint8_t* codePtr = nullptr;   // null exactly when the image has no bytes
    uint64_t size = 0;                  // byte count from codePtr; 0 without bytes
    juce::String product;
    juce::String version;
    int revision = 0;                   // 0: the image has no revision
    int fullSpeed = 0;                  // nonzero selects the short pause

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareBaseClass)
};
