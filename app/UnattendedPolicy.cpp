/*
 * Turns the last transfer's outcome into two answers: whether the run ends by itself, and with
 * which exit status. Both rest on flags fixed at construction. An interactive run is answered
 * before the outcome is looked at, with false and 0.
 */
#include "app/UnattendedPolicy.h"

#include "ui/CommandLineOptions.h"

// noWindow counts as quitOnFailure, so an unattended run without a window also ends after a failed
// transfer or none.
UnattendedPolicy::UnattendedPolicy (const CommandLineOptions& options) noexcept
    : UnattendedPolicy (options.isUnattended(), options.quitOnFailure || options.noWindow)
{
}

// The flag is masked: (false, true) stores false for both.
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
        // Even quitOnFailure does not end a run whose transfer was stopped or still runs.
        case ProtocolBaseClass::Outcome::running:
        case ProtocolBaseClass::Outcome::stopped:    break;
    }

    return false;
}

int UnattendedPolicy::exitStatusAfter (ProtocolBaseClass::Outcome lastTransfer) const noexcept
{
    if (! unattended)
        return completedOrInteractive;

    switch (lastTransfer)
    {
        case ProtocolBaseClass::Outcome::completed:  return completedOrInteractive;
        case ProtocolBaseClass::Outcome::failed:     return transferFailed;
        // A run that ends in mid-transfer gives 2, as a stopped one does.
        case ProtocolBaseClass::Outcome::running:
        case ProtocolBaseClass::Outcome::stopped:    return transferInterrupted;
        case ProtocolBaseClass::Outcome::none:       break;
    }

    return noTransfer;
}

int UnattendedPolicy::exitStatusBesideAnotherCopy() const noexcept
{
    return unattended ? anotherCopyRunning : completedOrInteractive;
}

// Takes an int, so a number outside ExitStatus reaches default.
const char* UnattendedPolicy::outcomeName (int exitStatus) noexcept
{
    switch (exitStatus)
    {
        case completedOrInteractive:    return "completed";
        case transferFailed:            return "failed";
        case transferInterrupted:       return "stopped";
        case noTransfer:                return "not_sent";
        case anotherCopyRunning:        return "another_copy";
        case cannotStart:               return "cannot_start";
        default:                        return "unknown";
    }
}
