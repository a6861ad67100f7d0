#include "firmware/TamselDelayFirmwareClass.h"

namespace
{
    // Defines `code`, the image's bytes, and `codeSize`, their count. The file
    // is generated at build time by tools/GenerateResources.cpp, which tells
    // what the bytes are. `code` is a string literal's array: after the image
    // it holds a terminating zero that is not part of the image.
    #include "TamselDelayFirmwareCode.inc"

    static_assert (codeSize == 295325, "the built-in image has 295,325 bytes");
    static_assert (sizeof (code) == codeSize + 1, "the array holds the image and one terminating zero");
}

TamselDelayFirmwareClass::TamselDelayFirmwareClass()
    : FirmwareBaseClass ("TamselDelay", "1.0.01", 473)
{
    codePtr = code;
    size = codeSize;
}

TamselDelayFirmwareClass::~TamselDelayFirmwareClass() = default;

const char* const TamselDelayFirmwareClass::productName = "Veltrava";

std::unique_ptr<FirmwareBaseClass> TamselDelayFirmwareClass::forUpdate (bool unattended)
{
    auto image = std::make_unique<TamselDelayFirmwareClass>();
    image->setProduct (productName);

    // An unattended run sends the built-in image at the faster pace; a file's
    // image that replaces it keeps its own (normal) pace.
    if (unattended)
        image->setFullSpeed (1);

    return image;
}
