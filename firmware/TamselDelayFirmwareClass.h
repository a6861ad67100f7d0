#pragma once

#include "firmware/FirmwareBaseClass.h"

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

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamselDelayFirmwareClass)
};
