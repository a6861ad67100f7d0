// UnitLog on Windows: a file opened for appending (and reading, for its last
// byte), one WriteFile per line, FlushFileBuffers on a disk.

#include "app/UnitLog.h"

#include <windows.h>

namespace
{
    juce::String lastError()
    {
        const auto code = ::GetLastError();
        wchar_t* text = nullptr;

        ::FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                          nullptr, code, 0, (LPWSTR) &text, 0, nullptr);
        // The system's text is a sentence ("Path not found."); the caller's own
        // sentence goes on after it, so it ends without its full stop.
        const auto result = text != nullptr ? juce::String (text).trim().trimCharactersAtEnd (".")
                                            : "error " + juce::String ((int) code);
        ::LocalFree (text);
        return result;
    }
}

struct UnitLog::Native
{
    /** Whether the file ends with a line cut short: a byte other than a line break. */
    bool endsTorn() const
    {
        LARGE_INTEGER size {};

        if (! readable || ! ::GetFileSizeEx (file, &size) || size.QuadPart == 0)
            return false;

        const auto at = (ULONGLONG) size.QuadPart - 1;
        OVERLAPPED where {};
        where.Offset = (DWORD) (at & 0xffffffffu);
        where.OffsetHigh = (DWORD) (at >> 32);
        char last = '\n';
        DWORD read = 0;

        return ::ReadFile (file, &last, 1, &read, &where) && read == 1 && last != '\n';
    }

    HANDLE file = INVALID_HANDLE_VALUE;
    bool onDisk = false;        // else NUL, a pipe, a console: no flush, no last byte to read
    bool readable = false;      // opened for reading too: the last byte can be read
};

UnitLog::UnitLog() : native (std::make_unique<Native>()) {}

UnitLog::~UnitLog()
{
    if (native->file != INVALID_HANDLE_VALUE)
        ::CloseHandle (native->file);
}

bool UnitLog::isOpen() const noexcept
{
    return native->file != INVALID_HANDLE_VALUE;
}

bool UnitLog::open (const juce::File& file, juce::String& whyNot)
{
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end.
    // Read as well where this user may, so that a torn last line shows.
    const auto openFor = [&file] (DWORD access)
    {
        return ::CreateFileW (file.getFullPathName().toWideCharPointer(), access | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };

    bool readable = true;
    auto handle = openFor (FILE_APPEND_DATA | FILE_READ_DATA);

    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED)
    {
        readable = false;
        handle = openFor (FILE_APPEND_DATA);
    }

    if (handle == INVALID_HANDLE_VALUE)
    {
        whyNot = lastError();
        return false;
    }

    if (native->file != INVALID_HANDLE_VALUE)
        ::CloseHandle (native->file);

    native->file = handle;
    native->onDisk = ::GetFileType (handle) == FILE_TYPE_DISK;
    native->readable = readable && native->onDisk;
    return true;
}

bool UnitLog::append (const juce::String& line, juce::String& whyNot)
{
    if (native->file == INVALID_HANDLE_VALUE)
    {
        whyNot = "the log is not open";
        return false;
    }

    const std::string bytes = (native->endsTorn() ? "\n" : "") + (line + "\n").toStdString();
    DWORD written = 0;

    // A pipe's flush would wait for its reader; NUL and a console have nothing to flush.
    if (! ::WriteFile (native->file, bytes.data(), (DWORD) bytes.size(), &written, nullptr)
        || written != (DWORD) bytes.size() || (native->onDisk && ! ::FlushFileBuffers (native->file)))
    {
        whyNot = lastError();
        return false;
    }

    return true;
}
