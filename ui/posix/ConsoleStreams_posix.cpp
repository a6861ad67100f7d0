// A program started from a terminal writes to it through its standard streams.

#include "ui/ConsoleStreams.h"

#include <sys/ioctl.h>
#include <unistd.h>

void ConsoleStreams::reachConsole (std::FILE*)
{
}

bool ConsoleStreams::errorIsTerminal()
{
    return ::isatty (STDERR_FILENO) == 1;
}

int ConsoleStreams::errorColumns()
{
    // One system call: cheap enough for every redraw, and it follows a resize.
    winsize size {};
    return ::ioctl (STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? (int) size.ws_col : 0;
}

bool ConsoleStreams::errorTakesEscapes()
{
    return true;
}
