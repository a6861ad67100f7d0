// A windowed program on Windows has standard streams of its own only when it
// was handed some; otherwise it writes to the console it was started from.

#include "ui/ConsoleStreams.h"

#include <windows.h>
#include <io.h>

void ConsoleStreams::reachConsole (std::FILE* stream)
{
    const auto handle = ::GetStdHandle (stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);

    if ((handle == nullptr || handle == INVALID_HANDLE_VALUE)
          && (::AttachConsole (ATTACH_PARENT_PROCESS) || ::GetLastError() == ERROR_ACCESS_DENIED))
        std::freopen ("CONOUT$", "w", stream);
}

bool ConsoleStreams::errorIsTerminal()
{
    reachConsole (stderr);

    // A console answers for its mode; a file or a pipe does not.
    // The stream's own handle: one reached through "CONOUT$" is not the
    // process's standard handle.
    DWORD mode = 0;
    const auto handle = reinterpret_cast<HANDLE> (::_get_osfhandle (::_fileno (stderr)));
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode (handle, &mode) != 0;
}
