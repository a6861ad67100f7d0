/*
 * Parses command lines into options, builds a policy from each, and compares its answers with a
 * table of expected results. Whether a run quits and which status it returns are asked separately,
 * because a run that stays open still needs a status for when it is closed later. The case of a
 * second copy has no transfer outcome, so it is checked on its own after the table.
 */
#include "app/UnattendedPolicy.h"
#include "ui/CommandLineOptions.h"

#include <gtest/gtest.h>

// When a run ends by itself (the close button always ends it), and the status
// it ends with, for each way its last transfer ended.
TEST (UnattendedPolicy, WhenARunEndsAndWithWhatStatus)
{
    using O = ProtocolBaseClass::Outcome;
    using P = ExitStatus;

    // Only --autoupdate makes the outcome count; --quit-on-failure alone changes nothing. Together
    // they turn quits to true for failed and none, but not for running or stopped, and the status
    // stays the same: failed gives transferFailed with or without the second option.
    const struct { const char* commandLine; O outcome; bool quits; int status; } table[] = {
        { "",                                O::completed, false, P::completedOrInteractive },
        { "",                                O::failed,    false, P::completedOrInteractive },
        { "",                                O::none,      false, P::completedOrInteractive },
        { "--quit-on-failure",               O::failed,    false, P::completedOrInteractive },
        { "--autoupdate",                    O::completed, true,  P::completedOrInteractive },
        { "--autoupdate",                    O::failed,    false, P::transferFailed },
        { "--autoupdate",                    O::none,      false, P::noTransfer },
        { "--autoupdate",                    O::running,   false, P::transferInterrupted },
        { "--autoupdate",                    O::stopped,   false, P::transferInterrupted },
        { "--autoupdate --quit-on-failure",  O::completed, true,  P::completedOrInteractive },
        { "--autoupdate --quit-on-failure",  O::failed,    true,  P::transferFailed },
        { "--autoupdate --quit-on-failure",  O::none,      true,  P::noTransfer },
        { "--autoupdate --quit-on-failure",  O::running,   false, P::transferInterrupted },
        { "--autoupdate --quit-on-failure",  O::stopped,   false, P::transferInterrupted },
    };

    for (auto& row : table)
    {
        SCOPED_TRACE (juce::String (row.commandLine) + ", outcome " + juce::String ((int) row.outcome));
        const UnattendedPolicy policy (CommandLineOptions::parse (row.commandLine));

        EXPECT_EQ (policy.quitsAfter (row.outcome), row.quits);
        EXPECT_EQ (policy.exitStatusAfter (row.outcome), row.status);
    }

    // A second copy sends nothing: a script that asked it for an update must not read success.
    EXPECT_EQ (UnattendedPolicy (CommandLineOptions::parse ("--autoupdate")).exitStatusBesideAnotherCopy(),
               P::anotherCopyRunning);
    // Naming a file without --autoupdate asks for no unattended update, so the second copy reports
    // the interactive status.
    EXPECT_EQ (UnattendedPolicy (CommandLineOptions::parse ("--file x.syx")).exitStatusBesideAnotherCopy(),
               P::completedOrInteractive);
}
