#pragma once

#include "firmware/FirmwareBaseClass.h"

#include <memory>

/**
    An image read whole from a file when it is constructed, into memory that
    it owns. When the file cannot be used, the user is told in a modal message
    box and the image stays without bytes, so that the built-in image stays in
    use.

    Only a readable regular file of at most maxFileSize bytes becomes an image;
    a directory, a pipe or a device is never opened in a way that could block.
    The bytes are not checked here: the upload engine refuses a broken image.
    Constructed on the message thread.
*/
class FirmwareFormFileClass : public FirmwareBaseClass
{
public:
    enum class Outcome
    {
        loaded,         ///< the file's bytes are the image
        notFound,       ///< no file at the path (missing, a directory, an empty path)
        empty,          ///< an empty file: no bytes, no message
        notAFile,       ///< something other than a regular file (a pipe, a device, ...)
        unreadable,     ///< could not be opened or read whole
        tooLarge        ///< larger than maxFileSize
    };

    /** Larger than any firmware image of this pedal can be (they are a few
        hundred kilobytes), and far below the range where sizes overflow. */
    static constexpr int64_t maxFileSize = 16 * 1024 * 1024;

    explicit FirmwareFormFileClass (const juce::String& path);
    ~FirmwareFormFileClass() override;

    Outcome getOutcome() const noexcept { return outcome; }

    /** The file a path names: relative paths against the working directory,
        a leading tilde for a home directory. */
    static juce::File resolve (const juce::String& path);

    /** When set, called between the size check and the read, on the message
        thread, with the file about to be read: lets a test change the file at
        that moment. Null in the program. */
    static void (*beforeRead) (const juce::File& file);

private:
    Outcome read (const juce::File& file, juce::String& reason);

    std::unique_ptr<juce::MemoryBlock> fileData;    // the file's bytes; none until a file was read
    Outcome outcome = Outcome::notFound;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareFormFileClass)
};
