#pragma once

#include "firmware/FirmwareBaseClass.h"

#include <memory>

/**
    The firmware image built into the program: "TamselDelay", version "1.0.01",
    revision 473, 295,325 bytes in 495 SysEx messages.

    The bytes are constant program data, shared by every instance and read in
    place; an instance owns nothing beyond its strings, and deleting it leaves
    the bytes untouched. Create, rename and delete it on the message thread,
    before or after a transfer, never while one runs.
*/
class TamselDelayFirmwareClass : public FirmwareBaseClass
{
public:
    TamselDelayFirmwareClass();
    ~TamselDelayFirmwareClass() override;

    /** The built-in image as an update sends it, the window's and the
        terminal's alike: named for the pedal (productName), and marked for the
        faster pace when the update is unattended. */
    static std::unique_ptr<FirmwareBaseClass> forUpdate (bool unattended);

    static const char* const productName;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamselDelayFirmwareClass)
};
