// RegularFile on Windows' file handles.

#include "firmware/RegularFile.h"

#include <algorithm>

#include <windows.h>

namespace
{
    // Call this straight after the failing call, before another system call can replace the error
    // code.
    juce::String lastErrorText()
    {
        const auto code = ::GetLastError();
        wchar_t* text = nullptr;
        // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
        // in the pointer, hence the cast; LocalFree releases it below. When no text is found, the
        // result is the bare number, such as "error 5".
        const auto length = ::FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                                | FORMAT_MESSAGE_IGNORE_INSERTS,
                                              nullptr, code, 0, reinterpret_cast<wchar_t*> (&text), 0, nullptr);
        juce::String result = length > 0 ? juce::String (text, length).trim().trimCharactersAtEnd (".")
                                         : "error " + juce::String (static_cast<juce::int64> (code));
        ::LocalFree (text);
        return result;
    }

    /** The names that Windows keeps for devices in every folder (NUL, COM1, ...),
        with any extension: opening "x:\\images\\com1.syx" opens the serial port. */
    bool isReservedDeviceName (const juce::File& file)
    {
        // Cuts at the first dot, so "com1.tar.gz" becomes "COM1"; trimEnd does the same for "com1
        // .syx".
        const auto base = file.getFileName().upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

        for (auto* name : { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" })
            if (base == name)
                return true;

        // Exactly one digit must follow, so "COM1" matches, but "COM10" and "COMET" do not.
        return (base.startsWith ("COM") || base.startsWith ("LPT")) && base.length() == 4
                 && base.getLastCharacter() >= '0' && base.getLastCharacter() <= '9';
    }
}

struct RegularFile::Native
{
    ~Native()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle (handle);
    }

    HANDLE handle = INVALID_HANDLE_VALUE;
};

// status starts as unreadable, so the paths where a system call fails set only the reason, read
// from the system before anything else is called.
RegularFile::RegularFile (const juce::File& file, const std::function<void()>& beforeOpen)
    : native (std::make_unique<Native>())
{
    const auto fullPath = file.getFullPathName();
    WIN32_FILE_ATTRIBUTE_DATA attributes {};

    if (isReservedDeviceName (file) || fullPath.startsWith ("\\\\.\\"))
    {
        status = Status::notAFile;
        reason = notRegularReason;
        return;
    }

    if (! ::GetFileAttributesExW (fullPath.toWideCharPointer(), GetFileExInfoStandard, &attributes))
    {
        reason = lastErrorText();
        return;
    }

    if ((attributes.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
    {
        status = Status::notAFile;
        reason = notRegularReason;
        return;
    }

    if (beforeOpen)
        beforeOpen();

    // OPEN_EXISTING means that a file which vanished since the check is not created anew.
    native->handle = ::CreateFileW (fullPath.toWideCharPointer(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);

    if (native->handle == INVALID_HANDLE_VALUE)
    {
        reason = lastErrorText();
        return;
    }

    // Looks at the handle instead of the name, as the name may have changed its target since. The
    // handle stays in native on this return, and Native's destructor closes it.
    if (::GetFileType (native->handle) != FILE_TYPE_DISK)
    {
        status = Status::notAFile;
        reason = notRegularReason;
        return;
    }

    LARGE_INTEGER fileSize {};

    if (! ::GetFileSizeEx (native->handle, &fileSize))
    {
        reason = lastErrorText();
        return;
    }

    size = static_cast<int64_t> (fileSize.QuadPart);
    status = Status::open;
}

RegularFile::~RegularFile() = default;

int64_t RegularFile::read (void* dest, int64_t count)
{
    if (status != Status::open)
        return -1;

    DWORD n = 0;
    // At most 1,048,576 bytes a call, which keeps the count within a 32-bit DWORD; a caller that
    // wants more has to loop.
    const auto wanted = static_cast<DWORD> (std::min<int64_t> (count, 1 << 20));

    if (! ::ReadFile (native->handle, dest, wanted, &n, nullptr))
    {
        reason = lastErrorText();
        return -1;
    }

    // At the end of the file ReadFile succeeds with n at 0, which gives the 0 that callers take as
    // the end.
    return static_cast<int64_t> (n);
}
