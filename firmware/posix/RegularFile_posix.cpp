// RegularFile on a POSIX system's descriptors.

#include "firmware/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct RegularFile::Native
{
    ~Native()
    {
        if (fd >= 0)
            ::close (fd);
    }

    int fd = -1;
};

RegularFile::RegularFile (const juce::File& file, const std::function<void()>& beforeOpen)
    : native (std::make_unique<Native>())
{
    const auto path = file.getFullPathName();
    struct stat info {};

    // Whether a look at the file (looked: the call succeeded) found a regular one.
    const auto isRegular = [this, &info] (bool looked)
    {
        if (! looked)
        {
            reason = std::strerror (errno);
            return false;
        }

        if (! S_ISREG (info.st_mode))
        {
            status = Status::notAFile;
            reason = notRegularReason;
            return false;
        }

        return true;
    };

    if (! isRegular (::stat (path.toRawUTF8(), &info) == 0))
        return;

    if (beforeOpen)
        beforeOpen();

    // Never as a controlling terminal and without blocking, in case the name
    // leads elsewhere by now.
    native->fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (! isRegular (native->fd >= 0 && ::fstat (native->fd, &info) == 0))
        return;

    size = static_cast<int64_t> (info.st_size);
    status = Status::open;
}

RegularFile::~RegularFile() = default;

int64_t RegularFile::read (void* dest, int64_t count)
{
    if (status != Status::open)
        return -1;

    for (;;)
    {
        const auto n = ::read (native->fd, dest, static_cast<size_t> (count));

        if (n >= 0)
            return static_cast<int64_t> (n);

        if (errno != EINTR)
        {
            reason = std::strerror (errno);
            return -1;
        }
    }
}
