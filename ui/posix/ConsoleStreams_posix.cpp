// A program started from a terminal writes to it through its standard streams.

#include "ui/ConsoleStreams.h"

#include <unistd.h>

void ConsoleStreams::reachConsole (std::FILE*)
{
}

bool ConsoleStreams::errorIsTerminal()
{
    return ::isatty (STDERR_FILENO) == 1;
}
