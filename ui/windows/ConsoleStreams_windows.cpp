// A windowed program on Windows has standard streams of its own only when it
// was handed some; otherwise it writes to the console it was started from.

#include "ui/ConsoleStreams.h"

#include <windows.h>

void ConsoleStreams::reachConsole (std::FILE* stream)
{
    const auto handle = ::GetStdHandle (stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);

    if ((handle == nullptr || handle == INVALID_HANDLE_VALUE)
          && (::AttachConsole (ATTACH_PARENT_PROCESS) || ::GetLastError() == ERROR_ACCESS_DENIED))
        std::freopen ("CONOUT$", "w", stream);
}
