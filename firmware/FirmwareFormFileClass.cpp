#include "firmware/FirmwareFormFileClass.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    const char* const fallbackLine = "\n The application will use the build-in firmware version.";
    const char* const notRegularReason = "it is not a regular file";


   #if JUCE_WINDOWS
    juce::String lastErrorText()
    {
        const auto code = ::GetLastError();
        wchar_t* text = nullptr;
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
        const auto base = file.getFileName().upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

        for (auto* name : { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" })
            if (base == name)
                return true;

        return (base.startsWith ("COM") || base.startsWith ("LPT")) && base.length() == 4
                 && base.getLastCharacter() >= '0' && base.getLastCharacter() <= '9';
    }

    /** Closes a handle when it goes out of scope. */
    struct FileHandle
    {
        explicit FileHandle (HANDLE h) : handle (h) {}
        ~FileHandle() { if (handle != INVALID_HANDLE_VALUE) ::CloseHandle (handle); }
        FileHandle (const FileHandle&) = delete;
        FileHandle& operator= (const FileHandle&) = delete;
        const HANDLE handle;
    };
   #else
    bool isRegularFile (const struct stat& info, juce::String& reason)
    {
        if (S_ISREG (info.st_mode))
            return true;

        reason = notRegularReason;
        return false;
    }

    /** Closes a descriptor when it goes out of scope. */
    struct FileDescriptor
    {
        explicit FileDescriptor (int d) : fd (d) {}
        ~FileDescriptor() { if (fd >= 0) ::close (fd); }
        FileDescriptor (const FileDescriptor&) = delete;
        FileDescriptor& operator= (const FileDescriptor&) = delete;
        const int fd;
    };
   #endif
}

FirmwareFormFileClass::FirmwareFormFileClass (const juce::String& path, Seam* seam, Telling telling)
    : FirmwareBaseClass ({}, {}, 0)
{
    const auto tellUser = [this, telling] (const juce::String& title, const juce::String& message)
    {
        problem = title + "\n" + message;

        if (telling == Telling::inABox)
            juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::NoIcon, title, message + fallbackLine,
                                               {}, nullptr);
    };

    const auto file = resolve (path);

    if (! file.existsAsFile())
    {
        outcome = Outcome::notFound;
        tellUser ("File " + path + " not found", "A firmware file was specified, but it could not be found.");
        return;
    }

    juce::String reason;
    outcome = read (file, seam, reason);

    switch (outcome)
    {
        case Outcome::loaded:
        case Outcome::empty:
            product = file.getFileNameWithoutExtension();
            break;

        case Outcome::tooLarge:
            tellUser ("File " + path + " is too large",
                      "A firmware file was specified, but it is larger than "
                        + juce::String (maxFileSize / (1024 * 1024)) + " MB, so it cannot be a firmware image.");
            break;

        case Outcome::notAFile:
        case Outcome::unreadable:
            tellUser ("File " + path + " could not be read",
                      "A firmware file was specified, but it could not be read (" + reason + ").");
            break;

        case Outcome::notFound:
            break;
    }
}

FirmwareFormFileClass::~FirmwareFormFileClass()
{
    // The bytes go first, then the base's strings.
    codePtr = nullptr;
    size = 0;
    fileData.reset();
}

juce::File FirmwareFormFileClass::resolve (const juce::String& path)
{
    if (path.isEmpty())
        return {};

    // getChildFile takes an absolute path (or one starting with a tilde) as it is.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

FirmwareFormFileClass::Outcome FirmwareFormFileClass::read (const juce::File& file, Seam* seam, juce::String& reason)
{
   #if JUCE_WINDOWS
    const auto fullPath = file.getFullPathName();
    WIN32_FILE_ATTRIBUTE_DATA attributes {};

    // The type first, by name: opening a device can already act on it (a
    // serial port's modem lines, for one), so only a regular file is opened.
    if (isReservedDeviceName (file) || fullPath.startsWith ("\\\\.\\"))
    {
        reason = notRegularReason;
        return Outcome::notAFile;
    }

    if (! ::GetFileAttributesExW (fullPath.toWideCharPointer(), GetFileExInfoStandard, &attributes))
    {
        reason = lastErrorText();
        return Outcome::unreadable;
    }

    if ((attributes.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
    {
        reason = notRegularReason;
        return Outcome::notAFile;
    }

    if (seam != nullptr)
        seam->beforeOpen (file);

    // Others may go on reading, writing or renaming it; what was opened is
    // checked again below, in case the name leads elsewhere by now.
    const FileHandle h (::CreateFileW (fullPath.toWideCharPointer(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));

    if (h.handle == INVALID_HANDLE_VALUE)
    {
        reason = lastErrorText();
        return Outcome::unreadable;
    }

    if (::GetFileType (h.handle) != FILE_TYPE_DISK)
    {
        reason = notRegularReason;
        return Outcome::notAFile;
    }

    LARGE_INTEGER fileSize {};

    if (! ::GetFileSizeEx (h.handle, &fileSize))
    {
        reason = lastErrorText();
        return Outcome::unreadable;
    }

    const int64_t length = static_cast<int64_t> (fileSize.QuadPart);
   #else
    const auto fullPath = file.getFullPathName();
    struct stat info {};

    // The type first, by name: opening a device can already act on it (a
    // serial port's modem lines, for one), so only a regular file is opened.
    if (::stat (fullPath.toRawUTF8(), &info) != 0)
    {
        reason = std::strerror (errno);
        return Outcome::unreadable;
    }

    if (! isRegularFile (info, reason))
        return Outcome::notAFile;

    if (seam != nullptr)
        seam->beforeOpen (file);

    // Never as a controlling terminal and without blocking, in case the name
    // leads elsewhere by now; so what was opened is checked again below.
    const FileDescriptor d (::open (fullPath.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));

    if (d.fd < 0)
    {
        reason = std::strerror (errno);
        return Outcome::unreadable;
    }

    if (::fstat (d.fd, &info) != 0)
    {
        reason = std::strerror (errno);
        return Outcome::unreadable;
    }

    if (! isRegularFile (info, reason))
        return Outcome::notAFile;

    const int64_t length = static_cast<int64_t> (info.st_size);
   #endif

    if (length > maxFileSize)
        return Outcome::tooLarge;

    if (seam != nullptr)
        seam->beforeRead (file);

    fileData = std::make_unique<juce::MemoryBlock>();

    if (length == 0)
        return Outcome::empty;

    fileData->setSize (static_cast<size_t> (length));
    auto* dest = static_cast<char*> (fileData->getData());
    int64_t got = 0;

    while (got < length)
    {
       #if JUCE_WINDOWS
        DWORD n = 0;
        const auto wanted = static_cast<DWORD> (std::min<int64_t> (length - got, 1 << 20));

        if (! ::ReadFile (h.handle, dest + got, wanted, &n, nullptr))
        {
            reason = lastErrorText();
            break;
        }
       #else
        const auto n = ::read (d.fd, dest + got, static_cast<size_t> (length - got));

        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
        {
            reason = std::strerror (errno);
            break;
        }
       #endif

        if (n == 0)
        {
            reason = "it became shorter while it was read";
            break;
        }

        got += n;
    }

    if (got != length)
    {
        // Never claim bytes that were not read.
        fileData.reset();
        return Outcome::unreadable;
    }

    codePtr = static_cast<const uint8_t*> (fileData->getData());
    size = static_cast<uint64_t> (length);
    return Outcome::loaded;
}
