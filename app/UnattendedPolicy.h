#pragma once

#include "transfer/ProtocolBaseClass.h"

class CommandLineOptions;

/**
    What an unattended run (--autoupdate) does once its transfer has ended:
    whether it ends by itself, and the exit status it ends with. Interactive
    runs never end by themselves and always end with 0.

    A value, read from the command line once; used on the message thread.
*/
class UnattendedPolicy
{
public:
    /** Unattended runs end with 0 only after a completed transfer: 1 after a
        failed one, 2 when the program ended while a transfer ran or before its
        last message (closed, or stopped), 3 when no transfer ran at all (no
        output to open, or a --file of a --quit-on-failure run that could not
        be sent). A second copy started while one runs ends at once, before it
        has a window: with 0, or with 4 when it was to update unattended, as it
        sent nothing. A run that cannot start as asked ends with 5, having sent
        nothing: it needs a window and no display can be opened, or it runs
        without a window and has an option the program does not know.
        A run without a window (--no-window) always ends by itself. */
    enum ExitStatus { completedOrInteractive = 0, transferFailed = 1, transferInterrupted = 2, noTransfer = 3,
                      anotherCopyRunning = 4, cannotStart = 5 };

    /** The word a script reads for an exit status (the JSON lines' "outcome"):
        "completed", "failed", "stopped", "not_sent", "another_copy",
        "cannot_start"; "unknown" for any other. */
    static const char* outcomeName (int exitStatus) noexcept;

    explicit UnattendedPolicy (const CommandLineOptions& options) noexcept;
    UnattendedPolicy (bool unattended, bool quitOnFailure) noexcept;

    bool isUnattended() const noexcept { return unattended; }

    /** Whether the run ends by itself, its last transfer having ended so (none:
        no transfer could start): after a completed transfer, and with
        --quit-on-failure after a failed one or none at all. */
    bool quitsAfter (ProtocolBaseClass::Outcome lastTransfer) const noexcept;

    /** The exit status of a run that ends with its last transfer in this state. */
    int exitStatusAfter (ProtocolBaseClass::Outcome lastTransfer) const noexcept;

    /** The exit status of a second copy, which ends before it has a window. */
    int exitStatusBesideAnotherCopy() const noexcept;

private:
    bool unattended;
    bool quitOnFailure;
};
