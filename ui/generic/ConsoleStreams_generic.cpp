// A program started from a terminal writes to it through its standard streams.

#include "ui/ConsoleStreams.h"

void ConsoleStreams::reachConsole (std::FILE*)
{
}
