// A program started from a terminal writes to it through its standard streams;
// whether one is a terminal is not known here, so no line is redrawn.

#include "ui/ConsoleStreams.h"

void ConsoleStreams::reachConsole (std::FILE*)
{
}

bool ConsoleStreams::errorIsTerminal()
{
    return false;
}

int ConsoleStreams::errorColumns()
{
    return 0;
}

bool ConsoleStreams::errorTakesEscapes()
{
    return true;
}
