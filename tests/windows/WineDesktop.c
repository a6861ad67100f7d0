/* Holds Wine's desktop up for a run of tests in one prefix (started, detached,
 * by scripts/wine-run.sh):
 *
 *   WineDesktop.exe STAMP IDLE_SECONDS READY
 *
 * Wine starts its desktop process (explorer.exe /desktop) for the first
 * program of a session that makes a window, as that program's child, with its
 * standard output and error; the desktop ends a while after the session's
 * last program. A test program that starts it hands it ctest's output pipe,
 * and ctest waits for the pipe, so for the desktop, after each test. This
 * program makes a window that is never shown, so that the desktop starts here,
 * with none of a test's files, and stays up while this program runs.
 *
 * It makes the file READY once the desktop is up (the window's creation waits
 * for the desktop), and ends by itself once the file STAMP has not been
 * written for IDLE_SECONDS: wine-run.sh writes it before each program it
 * starts (both are Windows paths). A wineserver -k of the prefix ends it at
 * once.
 */
#include <windows.h>
#include <stdlib.h>

static ULONGLONG seconds_since_written(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    FILETIME now_ft;
    ULARGE_INTEGER written, now;

    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return (ULONGLONG) -1;
    GetSystemTimeAsFileTime(&now_ft);
    written.LowPart = data.ftLastWriteTime.dwLowDateTime;
    written.HighPart = data.ftLastWriteTime.dwHighDateTime;
    now.LowPart = now_ft.dwLowDateTime;
    now.HighPart = now_ft.dwHighDateTime;
    return now.QuadPart > written.QuadPart ? (now.QuadPart - written.QuadPart) / 10000000u : 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show)
{
    const char* stamp;
    ULONGLONG idle;
    HWND window;
    MSG msg;

    (void) previous;
    (void) command_line;
    (void) show;
    if (__argc != 4)
        return 2;
    stamp = __argv[1];
    idle = strtoul(__argv[2], NULL, 10);

    window = CreateWindowExA(0, "STATIC", "Wine desktop holder", 0, 0, 0, 0, 0, NULL, NULL, instance, NULL);
    if (window == NULL)
        return 1;
    CloseHandle(CreateFileA(__argv[3], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
    SetTimer(window, 1, 5000, NULL);
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        if (msg.message == WM_TIMER && seconds_since_written(stamp) > idle)
            break;
        DispatchMessageA(&msg);
    }
    DestroyWindow(window);
    return 0;
}
