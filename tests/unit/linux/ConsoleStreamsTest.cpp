/*
 * Puts standard error on a pseudo-terminal and then on a pipe, and checks what ConsoleStreams
 * reports for each.
 */
#include "ui/ConsoleStreams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{
    /** Standard error on another file for as long as it lives. */
    class StandardErrorOn
    {
    public:
        // The duplicate is taken first, as dup2 closes what descriptor 2 referred to; the
        // destructor puts it back, even when an ASSERT leaves the test early.
        explicit StandardErrorOn (int file) : saved (::dup (STDERR_FILENO))   { ::dup2 (file, STDERR_FILENO); }
        ~StandardErrorOn()                                                    { ::dup2 (saved, STDERR_FILENO); ::close (saved); }

    private:
        const int saved;
    };
}

// On a terminal, its width as it is now, after each resize; on a pipe, no
// terminal and no width.
TEST (ConsoleStreams, StandardErrorsTerminalAndItsWidthNow)
{
    // O_NOCTTY keeps this from becoming the process's controlling terminal. The other end opens
    // only after unlockpt.
    const int master = ::posix_openpt (O_RDWR | O_NOCTTY);
    ASSERT_GE (master, 0);
    ASSERT_TRUE (::grantpt (master) == 0 && ::unlockpt (master) == 0);
    const int terminal = ::open (::ptsname (master), O_RDWR | O_NOCTTY);
    ASSERT_GE (terminal, 0);
    int pipeEnds[2];
    ASSERT_EQ (::pipe (pipeEnds), 0);

    {
        const StandardErrorOn onTerminal (terminal);
        EXPECT_TRUE (ConsoleStreams::errorIsTerminal());

        // Wider, then narrower: a width remembered from the first call would still be 57 at 132.
        for (const unsigned short columns : { 57, 132, 40 })
        {
            winsize size {};
            size.ws_row = 24;
            size.ws_col = columns;
            // Both ends share one window size, so setting it on the master changes what standard
            // error's end reports.
            ASSERT_EQ (::ioctl (master, TIOCSWINSZ, &size), 0);
            EXPECT_EQ (ConsoleStreams::errorColumns(), columns);
        }
    }

    {
        const StandardErrorOn onPipe (pipeEnds[1]);
        EXPECT_FALSE (ConsoleStreams::errorIsTerminal());
        EXPECT_EQ (ConsoleStreams::errorColumns(), 0);
    }

    // Both guards are gone here, so this asks about the test's original standard error.
    EXPECT_TRUE (ConsoleStreams::errorTakesEscapes());

    for (const int file : { terminal, master, pipeEnds[0], pipeEnds[1] })
        ::close (file);
}
