#include "platform/core/FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

namespace fs = std::filesystem;

fs::path FolderOf(const fs::path& target)
{
    return target.has_parent_path() ? target.parent_path() : ".";
}

// The path a save replaces: symbolic links followed to the file they name,
// which need not exist yet. Sets error: ELOOP for a cycle, EACCES for a link
// the kernel would not follow in a shared sticky folder (there anyone may
// plant a link to another user's file): one that is neither the user's own
// nor the folder owner's.
fs::path FollowLinks(fs::path path, int& error)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        constexpr mode_t kShared = S_ISVTX | S_IWOTH;
        struct stat folder {};
        if (info.st_uid != ::geteuid() && ::stat(FolderOf(path).c_str(), &folder) == 0 &&
            (folder.st_mode & kShared) == kShared && folder.st_uid != info.st_uid) {
            error = EACCES;
            return path;
        }
        std::error_code ec;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) {
            error = ec.value();
            return path;
        }
        // A relative link is read from the link's own folder.
        path = path.parent_path() / target;
    }
    error = ELOOP;
    return path;
}

// The new file's name while it is written: hidden, the target's name, this
// program's marker, and a random suffix of kSuffixLength letters, short
// enough for any folder. The marker is what tells our leftovers from a
// user's own files named alike (".saved.ini.20241215", a backup).
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kSuffixLength = 8;
constexpr char kMarker[] = "~wdc-unsaved~";

std::string TempStem(const fs::path& target)
{
    return "." + target.filename().string().substr(0, 200) + "." + kMarker;
}

fs::path TempPath(const fs::path& folder, const std::string& stem)
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name = stem;
    for (std::size_t i = 0; i < kSuffixLength; ++i)
        name += kLetters[random() % (sizeof kLetters - 1)];
    return folder / name;
}

bool IsTempName(const std::string& name, const std::string& stem)
{
    return name.size() == stem.size() + kSuffixLength && name.compare(0, stem.size(), stem) == 0 &&
           name.find_first_not_of(kLetters, stem.size()) == std::string::npos;
}

// Removes what killed saves of the target left in its folder: the user's
// own files of the marked temporary name that no running save holds (each
// holds its file under an exclusive flock from its creation to its rename).
void RemoveLeftovers(const fs::path& folder, const std::string& stem)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (IsTempName(it->path().filename().string(), stem)) names.push_back(it->path().filename().string());
    if (names.empty()) return;
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    for (const std::string& name : names) {
        // Opening a device or a pipe can have effects.
        struct stat seen {};
        if (::fstatat(dirFd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode)) continue;
        // For writing first: where flock is emulated with a lock of the file's
        // contents (NFS), an exclusive one needs a descriptor open for writing.
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::openat(dirFd, name.c_str(), O_WRONLY | flags);
        if (fd < 0) fd = ::openat(dirFd, name.c_str(), O_RDONLY | flags);
        if (fd < 0) continue;
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino)
            ::unlinkat(dirFd, name.c_str(), 0);
        ::close(fd);
    }
    ::close(dirFd);
}

// The new file of a save: open for writing and held under an exclusive flock.
// path is empty while the file has no name.
struct TempFile {
    int fd = -1;
    std::string path;
};

bool NoPermission(int error)
{
    return error == EACCES || error == EPERM;
}

// No room for a new file beside the target: a read-only or full folder. A
// file mounted there from elsewhere may still be written itself.
bool NoRoom(int error)
{
    return error == EROFS || error == ENOSPC || error == EDQUOT;
}

// Whether the folder keeps every name made in it (append-only or immutable):
// a new file named there could never be removed again.
bool FolderKeepsNames(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    const bool keeps =
        ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
    ::close(fd);
    return keeps;
}

int gSimulatedNoNewFile = 0;

// Creates the new file in folder: without a name when unnamed and the file
// system allows, else under a free temporary name. Returns 0 or an errno.
int CreateTemp(const fs::path& folder, const std::string& stem, mode_t mode, bool unnamed, TempFile& temp)
{
    if (gSimulatedNoNewFile) return gSimulatedNoNewFile;
    if (unnamed) {
        temp.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (temp.fd >= 0) {
            ::flock(temp.fd, LOCK_EX | LOCK_NB);
            return 0;
        }
        // EISDIR from kernels without O_TMPFILE, EOPNOTSUPP from file systems.
        if (errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL) return errno;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path path = TempPath(folder, stem);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        // Held before anything is written. A save that took it for a leftover
        // between its creation and the lock has removed it: take another.
        ::flock(fd, LOCK_EX);
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        temp = {fd, path.string()};
        return 0;
    }
    return EEXIST;
}

// Gives the unnamed file a temporary name for the rename. Returns 0 or an errno.
int NameTemp(const fs::path& folder, const std::string& stem, TempFile& temp)
{
    const std::string self = "/proc/self/fd/" + std::to_string(temp.fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path path = TempPath(folder, stem);
        int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
        // Without /proc: the call that needs a privilege on older kernels.
        if (linked != 0 && errno == ENOENT) linked = ::linkat(temp.fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
        if (linked == 0) {
            temp.path = path.string();
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// An extended attribute call's result read into a buffer that grows until it
// fits; nothing with errno set when the call fails.
template <typename Call>
std::optional<std::string> ReadSized(Call call)
{
    for (;;) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) return std::nullopt;
        std::string buffer(static_cast<std::size_t>(size), '\0');
        const ssize_t read = call(buffer.data(), buffer.size());
        if (read >= 0) {
            buffer.resize(static_cast<std::size_t>(read));
            return buffer;
        }
        if (errno != ERANGE) return std::nullopt;
    }
}

// The names of a file's extended attributes (those we may see); none where
// the file system keeps none. Nothing when they cannot be read.
std::optional<std::vector<std::string>> AttributeNames(int fd)
{
    const auto list = ReadSized([fd](char* buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); });
    if (!list) return errno == ENOTSUP ? std::optional(std::vector<std::string>{}) : std::nullopt;
    std::vector<std::string> names;
    for (std::size_t start = 0; start < list->size();) {
        const std::size_t end = list->find('\0', start);
        names.push_back(list->substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return names;
}

std::optional<std::string> AttributeValue(int fd, const std::string& name)
{
    return ReadSized(
        [fd, &name](char* buffer, std::size_t size) { return ::fgetxattr(fd, name.c_str(), buffer, size); });
}

// Gives to the extended attributes of from, the ACL among them, and no others
// (a new file may have inherited its folder's default ACL). False when one
// cannot be read, set or removed.
bool CopyAttributes(int from, int to)
{
    const auto names = AttributeNames(from);
    const auto present = AttributeNames(to);
    if (!names || !present) return false;
    for (const std::string& name : *names) {
        const auto value = AttributeValue(from, name);
        if (!value) return false;
        // Setting an attribute the new file already carries (a security label)
        // may need a privilege that leaving it does not.
        if (AttributeValue(to, name) == value) continue;
        if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) return false;
    }
    for (const std::string& name : *present)
        if (std::find(names->begin(), names->end(), name) == names->end() && ::fremovexattr(to, name.c_str()) != 0)
            return false;
    return true;
}

bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Writes text over the file open in fd, from its start; the caller holds
// the file's lock. Whatever would refuse the text (the file-size limit, a
// full disk) is met before anything of the file changes: the limit is
// checked and the new length reserved first, and the file is shortened to it
// last. Sets changed once the file has begun to change.
int WriteInPlace(int fd, std::string_view text, bool& changed)
{
    // The kernel checks the limit against each write's end, not the file's
    // growth: a text longer than the limit would stop midway even where the
    // old file is longer still.
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && text.size() > limit.rlim_cur)
        return EFBIG;
    struct stat before {};
    if (::fstat(fd, &before) != 0) return errno;
    if (!text.empty()) {
        // A file system that reserves nothing is written as before.
        const int reserved = ::posix_fallocate(fd, 0, static_cast<off_t>(text.size()));
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != ENOSYS && reserved != EBADF) {
            // What the attempt added at the end goes again.
            struct stat after {};
            if (::fstat(fd, &after) == 0 && after.st_size > before.st_size) {
                if (::ftruncate(fd, before.st_size) != 0) changed = true;
            }
            return reserved;
        }
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (written <= 0) {
            if (written < 0 && errno == EINTR) continue;
            return written < 0 ? errno : EIO;
        }
        changed = true;
        done += static_cast<std::size_t>(written);
    }
    if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0) return errno;
    changed = changed || before.st_size != static_cast<off_t>(text.size());
    return ::fsync(fd) != 0 ? errno : 0;
}

// A new file in a folder that keeps every name: made under its own name and
// written, as no named copy could go again. Sets changed once it exists.
int CreateInPlace(const fs::path& target, std::string_view text, bool& changed)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    changed = !text.empty();
    int result = WriteAll(fd, text) && ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && result == 0) result = errno;
    return result;
}

// RenameOver's answers when the file must be written in place instead, and
// when the new file could not be named and is to be made with a name.
constexpr int kWriteInPlace = -1;
constexpr int kMakeNamed = -2;

// One attempt of RenameOver, with an unnamed or a named new file.
int RenameOnce(const fs::path& target, const struct stat* previous, int previousFd, std::string_view text,
               bool unnamed)
{
    const fs::path folder = FolderOf(target);
    const std::string stem = TempStem(target);
    // A new file gets the mode a plain create would give it (umask applied);
    // a replacement is private until it carries the old file's mode.
    TempFile temp;
    if (const int created = CreateTemp(folder, stem, previous ? 0600 : 0666, unnamed, temp))
        return previous && (NoPermission(created) || NoRoom(created)) ? kWriteInPlace : created;
    auto fail = [&](int failed) {
        if (!temp.path.empty()) ::unlink(temp.path.c_str());
        ::close(temp.fd);
        return failed;
    };
    if (previous) {
        // Not even root may set every group on every file system, nor every
        // attribute; a file that would come out with another owner, group or
        // ACL is written in place.
        if (::fchown(temp.fd, previous->st_uid, previous->st_gid) != 0) return fail(kWriteInPlace);
        if (!CopyAttributes(previousFd, temp.fd)) return fail(kWriteInPlace);
    }
    if (!WriteAll(temp.fd, text)) return fail(previous && NoRoom(errno) ? kWriteInPlace : errno);
    // Last, so that the bits are the old file's own: an ACL set above makes
    // its mask the group bits.
    if (previous && ::fchmod(temp.fd, previous->st_mode & 07777) != 0) return fail(errno);
    if (::fsync(temp.fd) != 0) return fail(previous && NoRoom(errno) ? kWriteInPlace : errno);
    if (temp.path.empty() && NameTemp(folder, stem, temp) != 0) return fail(kMakeNamed);
    if (::rename(temp.path.c_str(), target.c_str()) != 0) {
        // EBUSY: the target is a mount point (a file bound into a container).
        const int error = errno;
        return fail(previous && (NoPermission(error) || error == EBUSY) ? kWriteInPlace : error);
    }
    // Held until here: another save must not take the named file for a leftover.
    // The replaced file's lock goes with the caller's descriptor, after this.
    ::close(temp.fd);
    // Make the rename itself durable. The file is in place by now, so a folder
    // that cannot be flushed (some file systems refuse) is no failed save.
    if (const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return 0;
}

// Writes text to a new file beside target, flushes it and renames it over
// target. When target exists (previous, open in previousFd), the new file
// takes its owner, group, attributes and mode; kWriteInPlace when the folder,
// the owner or the attributes do not allow that. Returns 0 or an errno; on
// failure no new file is left behind.
int RenameOver(const fs::path& target, const struct stat* previous, int previousFd, std::string_view text)
{
    const int result = RenameOnce(target, previous, previousFd, text, true);
    return result == kMakeNamed ? RenameOnce(target, previous, previousFd, text, false) : result;
}

} // namespace

void SimulateNoNewFile(int error)
{
    gSimulatedNoNewFile = error;
}

int ReplaceFile(const std::string& path, std::string_view text, bool* partlyWritten, const LockWait& wait)
{
    if (partlyWritten) *partlyWritten = false;
    bool changed = false;
    auto done = [&](int result) {
        if (partlyWritten) *partlyWritten = result != 0 && changed;
        return result;
    };
    // Starts again when the name changed under the save: removed, replaced by
    // a link, or replaced by another save's rename while we waited for it.
    for (int attempt = 0; attempt < 20; ++attempt) {
        int error = 0;
        const fs::path target = FollowLinks(path, error);
        if (error) return error;
        const fs::path folder = FolderOf(target);
        const bool keepsNames = FolderKeepsNames(folder);

        struct stat previous {};
        if (::lstat(target.c_str(), &previous) != 0) {
            if (errno != ENOENT) return errno;
            if (!target.has_filename()) return ENOENT;
            if (keepsNames) {
                const int result = CreateInPlace(target, text, changed);
                if (result == EEXIST) continue;
                return done(result);
            }
            RemoveLeftovers(folder, TempStem(target));
            return RenameOver(target, nullptr, -1, text);
        }
        if (S_ISLNK(previous.st_mode)) continue;
        // Checked before opening: opening a device or a pipe can have effects.
        if (!S_ISREG(previous.st_mode)) return S_ISDIR(previous.st_mode) ? EISDIR : EINVAL;

        // The file's own permission decides whether it may be saved at all; the
        // folder's, which a rename needs, is no permission to replace the file.
        // Non-blocking in case a pipe took the file's place since. Read access
        // too where granted: a reservation that the file system emulates reads.
        const int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
        auto open = [&target] {
            const int fd = ::open(target.c_str(), O_RDWR | flags);
            return fd < 0 && errno == EACCES ? ::open(target.c_str(), O_WRONLY | flags) : fd;
        };
        // Held until the rename, or to the end of a write in place: every
        // other save and every load of the file waits for it.
        const int fd = OpenLocked(target.string(), open, LOCK_EX, wait, previous);
        if (fd < 0) {
            if (errno == ENOENT || errno == ELOOP) continue;
            return errno;
        }
        if (!S_ISREG(previous.st_mode)) {
            ::close(fd);
            return EINVAL;
        }
        RemoveLeftovers(folder, TempStem(target));
        // A rename would split a file with a second name from it, and would give
        // the file to whoever saves it; then the file is written in place.
        const uid_t user = ::geteuid();
        if (!keepsNames && previous.st_nlink == 1 && (user == 0 || user == previous.st_uid)) {
            if (const int result = RenameOver(target, &previous, fd, text); result != kWriteInPlace) {
                ::close(fd);
                return result;
            }
        }
        int result = WriteInPlace(fd, text, changed);
        if (::close(fd) != 0 && result == 0) result = errno;
        return done(result);
    }
    return kFileInUse;
}

} // namespace platform
