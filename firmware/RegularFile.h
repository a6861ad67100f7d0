#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/**
    A regular file, opened for reading; nothing else that a path can name (a
    folder, a pipe, a serial port or another device) is ever opened, since
    opening one can already act on it (a serial port's modem lines, for one).
    The type is checked by name before the open, and again on what was opened,
    in case the name leads elsewhere by then. Others may go on reading,
    writing or renaming the file meanwhile.

    The system's calls are in the platform's file (posix/RegularFile_posix.cpp,
    windows/RegularFile_windows.cpp); what is read, and what a short read
    means, is the caller's. Used on one thread at a time.
*/
class RegularFile
{
public:
    enum class Status
    {
        open,           ///< a regular file, open
        notAFile,       ///< the path names something else: nothing was opened
        unreadable      ///< it could not be looked at or opened
    };

    /** The reason given for Status::notAFile. */
    static constexpr const char* notRegularReason = "it is not a regular file";

    /** Opens the file; beforeOpen (when given) is called after the check by
        name, just before the open. */
    explicit RegularFile (const juce::File& file, const std::function<void()>& beforeOpen = {});
    ~RegularFile();

    Status getStatus() const noexcept               { return status; }

    /** Why it is not open, or why the last read failed, in the system's words. */
    const juce::String& getReason() const noexcept  { return reason; }

    /** The size of what was opened, as it was then. */
    int64_t getSize() const noexcept                { return size; }

    /** Reads up to count bytes into dest: how many were read, 0 at the end of
        the file, or -1 on an error (then getReason tells it). */
    int64_t read (void* dest, int64_t count);

private:
    struct Native;
    std::unique_ptr<Native> native;     // the open file; its type is the platform's
    Status status = Status::unreadable;
    juce::String reason;
    int64_t size = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegularFile)
};
