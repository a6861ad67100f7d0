#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    The record a repair bench keeps: a file that lines are appended to, each
    one written whole and on the disk (flushed and synced) before append
    returns, so that a power cut loses at most the line being written.

    Opened before anything is sent, so that a log that cannot be written ends
    the run at once. The file is opened for appending and never truncated:
    several runs (and several copies, each appending whole lines) share one.
    A log whose last line was cut short (a power cut, a full disk, another
    program) gets a line break before the next line, so that it is whole.
    What is not a file on a disk (/dev/null, a pipe, a terminal) is written
    the same way, with no sync: there is nothing to sync, and no torn line to
    look for. The system's file calls are in UnitLog_<platform>.cpp.

    Message thread.
*/
class UnitLog
{
public:
    UnitLog();
    ~UnitLog();

    /** Opens the file (made when missing) for appending; false, and why, when
        it cannot be written. */
    bool open (const juce::File& file, juce::String& whyNot);

    /** open() for a path as the command line gives it (relative to the
        working folder): empty when it opened, else the sentence that says
        which log cannot be written and why. */
    juce::String openNamed (const juce::String& path);

    bool isOpen() const noexcept;

    /** Appends text and a line break in one write (after a line break when
        the file's last line has none), then syncs the file; false when
        either failed (why in whyNot). */
    bool append (const juce::String& line, juce::String& whyNot);

    /** The sentence for a record that append() refused: whose record it was
        ("the update", "pedal 2"), the log as openNamed() was given it, and
        why. */
    juce::String notKeptText (const juce::String& whose, const juce::String& why) const;

private:
    struct Native;
    std::unique_ptr<Native> native;
    juce::String named;     // openNamed()'s path

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitLog)
};
