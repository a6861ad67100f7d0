/*
 * Turns an exit status into its fixed outcome word; the value 1 reads "failed" whichever of the
 * two enumerators that share it was meant.
 */
#include "ui/ExitStatus.h"

const char* ExitStatus::outcomeName (int exitStatus) noexcept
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
