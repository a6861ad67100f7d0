// A windowed program on Windows has standard streams of its own only when it
// was handed some; otherwise it writes to the console it was started from.

#include "ui/ConsoleStreams.h"

#include "ui/windows/VirtualTerminalMode.h"

#include <windows.h>
#include <io.h>

namespace
{
    /** The stream's own handle: one reached through "CONOUT$" is not the
        process's standard handle. */
    HANDLE handleOf (std::FILE* stream)
    {
        return reinterpret_cast<HANDLE> (::_get_osfhandle (::_fileno (stream)));
    }
}

void ConsoleStreams::reachConsole (std::FILE* stream)
{
    // Once reopened on the console a stream stays so: its handle is the one
    // that the console's mode was set through, and is set back through.
    static bool reopened[2] = {};
    auto& done = reopened[stream == stdout ? 0 : 1];

    if (done)
        return;

    const auto handle = ::GetStdHandle (stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);

    if ((handle == nullptr || handle == INVALID_HANDLE_VALUE)
          && (::AttachConsole (ATTACH_PARENT_PROCESS) || ::GetLastError() == ERROR_ACCESS_DENIED))
        done = std::freopen ("CONOUT$", "w", stream) != nullptr;
}

bool ConsoleStreams::errorIsTerminal()
{
    reachConsole (stderr);

    // A console answers for its mode; a file or a pipe does not.
    DWORD mode = 0;
    const auto handle = handleOf (stderr);
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode (handle, &mode) != 0;
}

int ConsoleStreams::errorColumns()
{
    reachConsole (stderr);

    // The window's width: the console's buffer may be wider, behind a scroll bar.
    CONSOLE_SCREEN_BUFFER_INFO info {};

    if (! ::GetConsoleScreenBufferInfo (handleOf (stderr), &info))
        return 0;

    return info.srWindow.Right - info.srWindow.Left + 1;
}

bool ConsoleStreams::errorTakesEscapes()
{
    reachConsole (stderr);

    // Asked once; a static, so that the console has its own mode back as the
    // program exits.
    static const VirtualTerminalMode mode (handleOf (stderr));
    return mode.allowsEscapes();
}
