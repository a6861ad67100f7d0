/*
 * Tries a console in steps, through calls that can be replaced: read its mode, set the flag and
 * read it back, then write a real sequence to a scratch buffer. The first step that fails settles
 * the state, and the destructor goes by that state alone.
 */
#include "ui/windows/VirtualTerminalMode.h"

#include <windows.h>

VirtualTerminalMode::ConsoleCalls VirtualTerminalMode::systemCalls()
{
    return {
        [] (void* handle, uint32_t& mode)
        {
            DWORD read = 0;
            const bool done = ::GetConsoleMode (static_cast<HANDLE> (handle), &read) != 0;
            mode = (uint32_t) read;
            return done;
        },
        [] (void* handle, uint32_t mode) { return ::SetConsoleMode (static_cast<HANDLE> (handle), (DWORD) mode) != 0; },
        []
        {
            // "ESC [ 3 C" moves the cursor three columns on a console that acts
            // on it; written as text it moves four.
            const auto buffer = ::CreateConsoleScreenBuffer (GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                             nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
            if (buffer == INVALID_HANDLE_VALUE)
                return false;

            DWORD mode = 0, written = 0;
            CONSOLE_SCREEN_BUFFER_INFO info {};
            // The chain stops at the first failing call, so info is compared only once filled, and
            // any failure counts as not acting on sequences.
            const bool moved = ::GetConsoleMode (buffer, &mode) != 0
                               && ::SetConsoleMode (buffer, mode | processingFlag) != 0
                               && ::WriteConsoleW (buffer, L"\x1b[3C", 4, &written, nullptr) != 0
                               && ::GetConsoleScreenBufferInfo (buffer, &info) != 0
                               && info.dwCursorPosition.X == 3;
            ::CloseHandle (buffer);
            return moved;
        }
    };
}

VirtualTerminalMode::VirtualTerminalMode (void* consoleHandle, ConsoleCalls consoleCalls)
    : console (consoleHandle), calls (std::move (consoleCalls))
{
    // On failure the state stays notAConsole, which still allows escapes and leaves the destructor
    // nothing to undo.
    if (! calls.getMode (console, modeBefore))
        return;

    const bool wasOn = (modeBefore & processingFlag) != 0;

    // A console that accepts the flag and then does not show it has not taken it.
    uint32_t modeAfter = 0;

    // With modeBefore 0x3, 0x7 is set; reading back 0x3 means refused. A console with the flag
    // already on skips both calls.
    if (! wasOn && ! (calls.setMode (console, modeBefore | processingFlag)
                        && calls.getMode (console, modeAfter) && (modeAfter & processingFlag) != 0))
    {
        state = State::refused;
        return;
    }

    if (! calls.actsOnSequences())
    {
        // Restored here because the destructor passes over takenAsText.
        if (! wasOn)
            calls.setMode (console, modeBefore);

        state = State::takenAsText;
        return;
    }

    state = wasOn ? State::wasOn : State::turnedOn;
}

VirtualTerminalMode::~VirtualTerminalMode()
{
    // Writes the whole earlier mode, so other mode bits changed meanwhile are reset too.
    if (state == State::turnedOn)
        calls.setMode (console, modeBefore);
}
