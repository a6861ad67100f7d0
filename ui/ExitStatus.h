#pragma once

/**
    The updater's exit statuses, one home for every part that ends a run or
    reports how one ended, and the word each is named by in the JSON lines
    ("outcome") and a bench's counts.

    0: a completed transfer, or an interactive run. 1: a failed transfer.
    2: the program ended while a transfer ran or before its last message
    (closed, or stopped). 3: no transfer ran at all (no output to open, an
    image that could not be sent, an option's value refused). 4: a second
    copy, started while one runs, that was to update unattended (it ends at
    once and sends nothing). 5: a run that cannot go on as asked: it needs a
    window and no display can be opened, it has an option the program does
    not know, or its record could not be written to the log.
    --list-outputs ends with 1 when the system's MIDI cannot be reached.

    Pure.
*/
class ExitStatus
{
public:
    enum Code { completedOrInteractive = 0, transferFailed = 1, transferInterrupted = 2, noTransfer = 3,
                anotherCopyRunning = 4, cannotStart = 5,
                noMidiSystem = 1    ///< --list-outputs: the system's MIDI cannot be reached
              };

    /** How many statuses there are (0 to count - 1). */
    static constexpr int count = 6;

    /** The word a script reads for an exit status (the JSON lines' "outcome"):
        "completed", "failed", "stopped", "not_sent", "another_copy",
        "cannot_start"; "unknown" for any other. */
    static const char* outcomeName (int exitStatus) noexcept;

private:
    ExitStatus() = delete;
};
