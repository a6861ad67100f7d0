#pragma once

#include "firmware/FirmwareBaseClass.h"

#include <memory>

/**
    An image read whole from a file when it is constructed, into memory that
    it owns. When the file cannot be used, the user is told in a modal message
    box (or, where nobody is there to read one, the caller is told, through
    getProblem) and the image stays without bytes.

    Only a readable regular file of at most maxFileSize bytes becomes an image.
    Anything else that the path names (a pipe, a serial port, another device)
    is never opened: the type is checked before the open, and again on what
    was opened.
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

    /** Test seam: told, on the message thread, of the moments the file could change under the loader. */
    class Seam
    {
    public:
        virtual ~Seam() = default;

        /** After the type check on the path, before the file is opened. */
        virtual void beforeOpen (const juce::File&) {}

        /** After the size check on the open file, before its bytes are read. */
        virtual void beforeRead (const juce::File&) {}
    };

    /** How a file that cannot be used is told of: in a modal message box, or
        only kept in getProblem() for the caller to tell (where nobody is there
        to read a box). */
    enum class Telling { inABox, toTheCaller };

    /** Reads the file that path names. The seam, when there is one, is used
        only during this call and is not owned; the program passes none. */
    explicit FirmwareFormFileClass (const juce::String& path, Seam* seam = nullptr,
                                    Telling telling = Telling::inABox);
    ~FirmwareFormFileClass() override;

    Outcome getOutcome() const noexcept { return outcome; }

    /** What the box says (or would say) of a file that cannot be used: its
        title, a line break, its message without the line about the built-in
        image. Empty when the file was loaded, or is empty (no box for that). */
    const juce::String& getProblem() const noexcept { return problem; }

    /** The image of the file that path names, where nobody is there to read a
        box (a script's run, an update without a window): the file's image when it
        is one, else nullptr and problem says why, as the box would (an empty file
        or one that is no valid image included). */
    static std::unique_ptr<FirmwareFormFileClass> loadImageOrNothing (const juce::String& path, juce::String& problem);

    /** The file a path names: relative paths against the working directory,
        a leading tilde for a home directory. */
    static juce::File resolve (const juce::String& path);

private:
    Outcome read (const juce::File& file, Seam* seam, juce::String& reason);

    std::unique_ptr<juce::MemoryBlock> fileData;    // the file's bytes; none until a file was read
    Outcome outcome = Outcome::notFound;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareFormFileClass)
};
