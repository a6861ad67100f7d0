#pragma once

#include "transfer/ProtocolBaseClass.h"
#include "ui/ExitStatus.h"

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
