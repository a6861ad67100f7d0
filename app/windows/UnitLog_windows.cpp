// UnitLog on Windows: a file opened for appending only, one WriteFile per
// line, FlushFileBuffers.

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
    HANDLE file = INVALID_HANDLE_VALUE;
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
    const auto handle = ::CreateFileW (file.getFullPathName().toWideCharPointer(), FILE_APPEND_DATA | SYNCHRONIZE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
    {
        whyNot = lastError();
        return false;
    }

    if (native->file != INVALID_HANDLE_VALUE)
        ::CloseHandle (native->file);

    native->file = handle;
    return true;
}

bool UnitLog::append (const juce::String& line, juce::String& whyNot)
{
    if (native->file == INVALID_HANDLE_VALUE)
    {
        whyNot = "the log is not open";
        return false;
    }

    const std::string bytes = (line + "\n").toStdString();
    DWORD written = 0;

    if (! ::WriteFile (native->file, bytes.data(), (DWORD) bytes.size(), &written, nullptr)
        || written != (DWORD) bytes.size() || ! ::FlushFileBuffers (native->file))
    {
        whyNot = lastError();
        return false;
    }

    return true;
}
