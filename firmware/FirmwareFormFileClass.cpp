/*
 * Turns a path into an image held in memory: the constructor resolves the path, read fills
 * fileData through a RegularFile, and the outcome decides between a product name and a message.
 * The inherited codePtr and size describe the bytes in fileData, and read sets them only once the
 * whole file has arrived. loadImageOrNothing runs the same constructor without a box, then adds
 * the SysEx check that the constructor leaves out.
 */
#include "firmware/FirmwareFormFileClass.h"

#include "firmware/FirmwareImageCheck.h"
#include "firmware/RegularFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    const char* const fallbackLine = "\n The application will use the build-in firmware version.";
}

FirmwareFormFileClass::FirmwareFormFileClass (const juce::String& path, Seam* seam, Telling telling)
    : FirmwareBaseClass ({}, {}, 0)
{
    const auto tellUser = [this, telling] (const juce::String& title, const juce::String& message)
    {
        // Kept in both modes and without fallbackLine, so getProblem gives the same text whether
        // or not a box was shown.
        problem = title + "\n" + message;

        if (telling == Telling::inABox)
            juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::NoIcon, title, message + fallbackLine,
                                               {}, nullptr);
    };

    const auto file = resolve (path);

    if (! file.existsAsFile())
    {
        outcome = Outcome::notFound;
        tellUser ("File " + path + " not found", "A firmware file was specified, but it could not be found.");
        return;
    }

    juce::String reason;
    outcome = read (file, seam, reason);

    switch (outcome)
    {
        case Outcome::loaded:
        case Outcome::empty:
            // An empty file gets its name too: "images/delay.syx" gives "delay" whether or not it
            // holds bytes.
            product = file.getFileNameWithoutExtension();
            break;

        case Outcome::tooLarge:
            tellUser ("File " + path + " is too large",
                      "A firmware file was specified, but it is larger than "
                        + juce::String (maxFileSize / (1024 * 1024)) + " MB, so it cannot be a firmware image.");
            break;

        case Outcome::notAFile:
        case Outcome::unreadable:
            tellUser ("File " + path + " could not be read",
                      "A firmware file was specified, but it could not be read (" + reason + ").");
            break;

        // read does not return this one, since the constructor has already left by then; the case
        // keeps the switch complete.
        case Outcome::notFound:
            break;
    }
}

FirmwareFormFileClass::~FirmwareFormFileClass()
{
    // The bytes go first, then the base's strings.
    codePtr = nullptr;
    // Cleared along with codePtr before the block is freed, so the base's destructor does not see
    // a pointer to released memory.
    size = 0;
    fileData.reset();
}

juce::File FirmwareFormFileClass::resolve (const juce::String& path)
{
    if (path.isEmpty())
        return {};

    // getChildFile takes an absolute path (or one starting with a tilde) as it is.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

FirmwareFormFileClass::Outcome FirmwareFormFileClass::read (const juce::File& file, Seam* seam, juce::String& reason)
{
    // The callback runs inside RegularFile's constructor, so capturing file by reference is
    // enough.
    RegularFile source (file, [seam, &file]
    {
        if (seam != nullptr)
            seam->beforeOpen (file);
    });

    if (source.getStatus() != RegularFile::Status::open)
    {
        reason = source.getReason();
        return source.getStatus() == RegularFile::Status::notAFile ? Outcome::notAFile : Outcome::unreadable;
    }

    const int64_t length = source.getSize();

    // Checked before the allocation, so a huge file costs no memory. A file of exactly 16,777,216
    // bytes still passes.
    if (length > maxFileSize)
        return Outcome::tooLarge;

    if (seam != nullptr)
        seam->beforeRead (file);

    fileData = std::make_unique<juce::MemoryBlock>();

    if (length == 0)
        return Outcome::empty;

    fileData->setSize (static_cast<size_t> (length));
    auto* dest = static_cast<char*> (fileData->getData());
    int64_t got = 0;

    // One call may deliver less than was asked for, so the loop goes on from got. Bytes appended
    // to the file after length was taken are not read.
    while (got < length)
    {
        const auto n = source.read (dest + got, length - got);

        if (n < 0)
        {
            reason = source.getReason();
            break;
        }

        // Without this exit, a file cut short would keep the loop running forever, as got would no
        // longer grow.
        if (n == 0)
        {
            reason = "it became shorter while it was read";
            break;
        }

        got += n;
    }

    if (got != length)
    {
        // Never claim bytes that were not read.
        fileData.reset();
        return Outcome::unreadable;
    }

    // The block is not resized after this, so the pointer holds for as long as fileData does.
    codePtr = static_cast<const uint8_t*> (fileData->getData());
    size = static_cast<uint64_t> (length);
    return Outcome::loaded;
}

std::unique_ptr<FirmwareFormFileClass> FirmwareFormFileClass::loadImageOrNothing (const juce::String& path,
                                                                                  juce::String& problem)
{
    auto image = std::make_unique<FirmwareFormFileClass> (path, nullptr, Telling::toTheCaller);
    problem = image->getProblem();

    if (problem.isEmpty())
    {
        // An empty file has left no problem text so far; with length 0, check reports it as empty
        // and it is turned down here.
        const auto check = FirmwareImageCheck::check (image->getCodePtr(), image->getCodePtr() != nullptr ? image->getSize() : 0);

        if (! check.isValid())
            problem = "File " + path + " is not a firmware image\n"
                      "A firmware file was specified, but it is not a firmware image (" + check.describe() + ").";
    }

    if (problem.isNotEmpty())
        return nullptr;

    return image;
}
