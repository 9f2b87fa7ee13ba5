#include "platform/core/FileLock.h"

#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::chrono::milliseconds kAttemptEvery{20};

// Takes the lock on fd; 0, kFileInUse when another holds it all the while,
// or 0 too where the file system keeps no such locks.
int TakeLock(int fd, int operation, const LockWait& wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait.limit;
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0) return 0;
        if (errno == EINTR) continue;
        // ENOLCK, EINVAL, EOPNOTSUPP: no locks here. EBADF: a file system
        // that emulates them with a lock the descriptor's mode does not allow.
        if (errno != EWOULDBLOCK) return 0;
        if (std::chrono::steady_clock::now() >= deadline) return kFileInUse;
        if (!wait.pause)
            std::this_thread::sleep_for(kAttemptEvery);
        else if (!wait.pause(kAttemptEvery))
            return kFileInUse;
    }
}

} // namespace

int OpenLocked(const std::string& path, const std::function<int()>& open, int operation, const LockWait& wait,
               struct stat& info)
{
    // A name that keeps being replaced faster than we can lock it is in use.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = open();
        if (fd < 0) return -1;
        int error = TakeLock(fd, operation, wait);
        struct stat named {};
        if (!error && ::fstat(fd, &info) != 0) error = errno;
        if (!error && ::stat(path.c_str(), &named) == 0 && named.st_dev == info.st_dev &&
            named.st_ino == info.st_ino)
            return fd;
        ::close(fd);
        if (error) {
            errno = error;
            return -1;
        }
    }
    errno = kFileInUse;
    return -1;
}

} // namespace platform
