// UnitLog on POSIX systems: open with O_APPEND, one write per line, fsync.

#include "app/UnitLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

struct UnitLog::Native
{
    ~Native()   { close(); }

    void close()
    {
        for (auto* f : { &fd, &readFd })
            if (*f >= 0)
                ::close (std::exchange (*f, -1));
    }

    /** Whether the file ends with a line cut short: a byte other than a line break. */
    bool endsTorn() const
    {
        struct stat info {};

        if (readFd < 0 || ::fstat (fd, &info) != 0 || info.st_size == 0)
            return false;

        char last = '\n';
        return ::pread (readFd, &last, 1, info.st_size - 1) == 1 && last != '\n';
    }

    int fd = -1;
    int readFd = -1;            // the same file, to read its last byte; -1 where it cannot be read
    bool regularFile = false;   // else /dev/null, a pipe, a terminal: no sync, no last byte to read
};

UnitLog::UnitLog() : native (std::make_unique<Native>()) {}

UnitLog::~UnitLog() = default;

bool UnitLog::isOpen() const noexcept
{
    return native->fd >= 0;
}

bool UnitLog::open (const juce::File& file, juce::String& whyNot)
{
    const auto path = file.getFullPathName();
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);

    if (fd < 0)
    {
        whyNot = juce::String (std::strerror (errno));
        return false;
    }

    native->close();
    native->fd = fd;

    struct stat written {}, read {};
    native->regularFile = ::fstat (fd, &written) == 0 && S_ISREG (written.st_mode);

    // A file on a disk is also opened for reading (a pipe's reader would be
    // this program), if this user may read it: it is the same file when it
    // is the same inode.
    if (native->regularFile)
    {
        native->readFd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);

        if (native->readFd >= 0 && (::fstat (native->readFd, &read) != 0 || read.st_dev != written.st_dev
                                    || read.st_ino != written.st_ino))
            ::close (std::exchange (native->readFd, -1));
    }

    return true;
}

bool UnitLog::append (const juce::String& line, juce::String& whyNot)
{
    if (native->fd < 0)
    {
        whyNot = "the log is not open";
        return false;
    }

    const std::string bytes = (native->endsTorn() ? "\n" : "") + (line + "\n").toStdString();
    size_t done = 0;

    // O_APPEND puts each write at the end; a line goes in one write unless
    // the system cuts it short.
    while (done < bytes.size())
    {
        const auto written = ::write (native->fd, bytes.data() + done, bytes.size() - done);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            whyNot = juce::String (std::strerror (written < 0 ? errno : EIO));
            return false;
        }

        done += (size_t) written;
    }

    if (native->regularFile && ::fsync (native->fd) != 0)
    {
        whyNot = juce::String (std::strerror (errno));
        return false;
    }

    return true;
}
