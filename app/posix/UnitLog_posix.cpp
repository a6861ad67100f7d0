// UnitLog on POSIX systems: open with O_APPEND, one write per line, fsync.

#include "app/UnitLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

struct UnitLog::Native
{
    int fd = -1;
};

UnitLog::UnitLog() : native (std::make_unique<Native>()) {}

UnitLog::~UnitLog()
{
    if (native->fd >= 0)
        ::close (native->fd);
}

bool UnitLog::isOpen() const noexcept
{
    return native->fd >= 0;
}

bool UnitLog::open (const juce::File& file, juce::String& whyNot)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);

    if (fd < 0)
    {
        whyNot = juce::String (std::strerror (errno));
        return false;
    }

    if (native->fd >= 0)
        ::close (native->fd);

    native->fd = fd;
    return true;
}

bool UnitLog::append (const juce::String& line, juce::String& whyNot)
{
    if (native->fd < 0)
    {
        whyNot = "the log is not open";
        return false;
    }

    const std::string bytes = (line + "\n").toStdString();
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
            whyNot = juce::String (std::strerror (errno));
            return false;
        }

        done += (size_t) written;
    }

    if (::fsync (native->fd) != 0)
    {
        whyNot = juce::String (std::strerror (errno));
        return false;
    }

    return true;
}
