#pragma once
// Taking turns on a file with other saves and loads, ours and other
// programs': an flock held while a file is read or written.

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace platform {

// How long and how a save or a load waits for a lock another program holds.
// pause(length) runs between the attempts (a window keeps painting there);
// it returns false to give up at once. Without it the thread sleeps.
struct LockWait {
    std::function<bool(std::chrono::milliseconds)> pause;
    std::chrono::milliseconds limit{3000};
};

// The error of a file that stayed locked for the whole wait.
inline constexpr int kFileInUse = EWOULDBLOCK;

// Opens the file at path through open() (a descriptor, or -1 with errno set)
// and takes the flock operation (LOCK_SH or LOCK_EX) on it, in short
// non-blocking attempts as wait says. A file that another save replaced by
// a rename while we waited is opened again, so the lock is on the file the
// name refers to. A file system without such locks is used without.
// Returns the descriptor with its status in info, or -1 with errno set
// (kFileInUse when the lock did not come).
int OpenLocked(const std::string& path, const std::function<int()>& open, int operation, const LockWait& wait,
               struct stat& info);

} // namespace platform
