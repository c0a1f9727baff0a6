#include "base/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vellmox
{
struct InterProcessFileLock::Handle
{
    int fd = -1;
    bool held = false;
};

InterProcessFileLock::InterProcessFileLock (const juce::File& lockFile, int timeoutMs)
    : handle (std::make_unique<Handle>())
{
    const auto path = lockFile.getFullPathName().toStdString();

    if (path.empty())
        return;

    lockFile.getParentDirectory().createDirectory();

    // Never through a link, and never waiting on a pipe or device put there instead.
    const int fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);

    if (fd < 0)
        return;

    handle->fd = fd;
    struct stat info {};

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return;

    // flock locks belong to the open file description: two holders in one process exclude each
    // other as two processes do.
    const auto start = juce::Time::getMillisecondCounter();

    for (int pause = 1;; pause = juce::jmin (pause * 2, 20))
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            handle->held = true;
            return;
        }

        if (errno != EWOULDBLOCK && errno != EINTR)
            return;

        if ((juce::int64) (juce::Time::getMillisecondCounter() - start) >= (juce::int64) timeoutMs)
            return;

        juce::Thread::sleep (pause);
    }
}

InterProcessFileLock::~InterProcessFileLock()
{
    if (handle->fd >= 0)
    {
        if (handle->held)
            ::flock (handle->fd, LOCK_UN);

        ::close (handle->fd);
    }
}

bool InterProcessFileLock::isHeld() const noexcept
{
    return handle->held;
}
} // namespace vellmox
