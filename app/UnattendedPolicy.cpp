/*
 * Turns the way the last transfer ended into whether the run quits and with which status, from two
 * flags fixed at construction. Each answer tests unattended first, so an interactive run never
 * reaches the outcome switches.
 */
#include "app/UnattendedPolicy.h"

#include "ui/CommandLineOptions.h"

UnattendedPolicy::UnattendedPolicy (const CommandLineOptions& options) noexcept
    : UnattendedPolicy (options.isUnattended(), options.quitOnFailure || options.noWindow)
{
}

// Masked by isUnattended: (false, true) stores quitOnFailure as false.
UnattendedPolicy::UnattendedPolicy (bool isUnattended, bool endOnFailure) noexcept
    : unattended (isUnattended),
      quitOnFailure (isUnattended && endOnFailure)
{
}

bool UnattendedPolicy::quitsAfter (ProtocolBaseClass::Outcome lastTransfer) const noexcept
{
    if (! unattended)
        return false;

    switch (lastTransfer)
    {
        case ProtocolBaseClass::Outcome::completed:  return true;
        case ProtocolBaseClass::Outcome::failed:
        case ProtocolBaseClass::Outcome::none:       return quitOnFailure;
        // A stopped transfer keeps the run open even with quitOnFailure set; only failed and none
        // heed that flag.
        case ProtocolBaseClass::Outcome::running:
        case ProtocolBaseClass::Outcome::stopped:    break;
    }

    return false;
}

int UnattendedPolicy::exitStatusAfter (ProtocolBaseClass::Outcome lastTransfer) const noexcept
{
    if (! unattended)
        return ExitStatus::completedOrInteractive;

    switch (lastTransfer)
    {
        case ProtocolBaseClass::Outcome::completed:  return ExitStatus::completedOrInteractive;
        case ProtocolBaseClass::Outcome::failed:     return ExitStatus::transferFailed;
        // Ending while the transfer still runs cuts it off, so it counts as interrupted, like a
        // stop.
        case ProtocolBaseClass::Outcome::running:
        case ProtocolBaseClass::Outcome::stopped:    return ExitStatus::transferInterrupted;
        case ProtocolBaseClass::Outcome::none:       break;
    }

    return ExitStatus::noTransfer;
}

int UnattendedPolicy::exitStatusBesideAnotherCopy() const noexcept
{
    return unattended ? ExitStatus::anotherCopyRunning : ExitStatus::completedOrInteractive;
}
