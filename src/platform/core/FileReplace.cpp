#include "platform/core/FileReplace.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The path a save replaces: symbolic links followed to the file they name,
// which need not exist yet. Sets error (ELOOP) for a cycle.
std::filesystem::path FollowLinks(std::filesystem::path path, int& error)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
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

// Creates a new file with a name no other file has, next to target. Gives the
// descriptor and sets tempPath, or -1 with errno set.
int CreateTempBeside(const std::filesystem::path& target, mode_t mode, std::string& tempPath)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937_64 random{std::random_device{}()};
    // Hidden, and short enough for the longest name a folder takes.
    const std::string stem = "." + target.filename().string().substr(0, 200) + ".";
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem;
        for (int i = 0; i < 8; ++i)
            name += letters[random() % (sizeof letters - 1)];
        tempPath = (folder / name).string();
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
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

// Writes text over the file open in fd, from its start, as a plain save does.
// A failure midway leaves part of the text.
int WriteInPlace(int fd, std::string_view text)
{
    if (::ftruncate(fd, 0) != 0 || !WriteAll(fd, text) || ::fsync(fd) != 0) return errno;
    return 0;
}

// RenameOver's answer when the file must be written in place instead.
constexpr int kWriteInPlace = -1;

bool NoPermission(int error)
{
    return error == EACCES || error == EPERM;
}

// Writes text to a new file beside target, flushes it and renames it over
// target. When target exists (previous), the new file takes its owner, group
// and mode; kWriteInPlace when the folder or the owner does not allow that.
// Returns 0 or an errno; on failure no new file is left behind.
int RenameOver(const std::filesystem::path& target, const struct stat* previous, std::string_view text)
{
    // A new file gets the mode a plain create would give it (umask applied);
    // a replacement is private until it carries the old file's mode.
    std::string tempPath;
    int fd = CreateTempBeside(target, previous ? 0600 : 0666, tempPath);
    if (fd < 0) return previous && NoPermission(errno) ? kWriteInPlace : errno;
    auto fail = [&](int failed) {
        if (fd >= 0) ::close(fd);
        ::unlink(tempPath.c_str());
        return failed;
    };
    if (previous) {
        // Not even root may set every group on every file system; a file that
        // would come out with another owner or group is written in place.
        if (::fchown(fd, previous->st_uid, previous->st_gid) != 0) return fail(kWriteInPlace);
        if (::fchmod(fd, previous->st_mode & 07777) != 0) return fail(errno);
    }
    if (!WriteAll(fd, text) || ::fsync(fd) != 0) return fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(errno);
    if (::rename(tempPath.c_str(), target.c_str()) != 0)
        return fail(previous && NoPermission(errno) ? kWriteInPlace : errno);
    // Make the rename itself durable. The file is in place by now, so a folder
    // that cannot be flushed (some file systems refuse) is no failed save.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    if (const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return 0;
}

} // namespace

int ReplaceFile(const std::string& path, std::string_view text)
{
    int error = 0;
    const std::filesystem::path target = FollowLinks(path, error);
    if (error) return error;

    struct stat previous {};
    if (::stat(target.c_str(), &previous) != 0) {
        if (errno != ENOENT) return errno;
        if (!target.has_filename()) return ENOENT;
        return RenameOver(target, nullptr, text);
    }
    // Checked before opening: opening a device or a pipe can have effects.
    if (!S_ISREG(previous.st_mode)) return S_ISDIR(previous.st_mode) ? EISDIR : EINVAL;

    // The file's own permission decides whether it may be saved at all; the
    // folder's, which a rename needs, is no permission to replace the file.
    // Non-blocking in case a pipe took the file's place since.
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int failed = ::fstat(fd, &previous) != 0 ? errno : S_ISREG(previous.st_mode) ? 0 : EINVAL;
    if (failed) {
        ::close(fd);
        return failed;
    }
    // A rename would split a file with a second name from it, and would give
    // the file to whoever saves it; then the file is written in place.
    const uid_t user = ::geteuid();
    if (previous.st_nlink == 1 && (user == 0 || user == previous.st_uid)) {
        if (const int result = RenameOver(target, &previous, text); result != kWriteInPlace) {
            ::close(fd);
            return result;
        }
    }
    int result = WriteInPlace(fd, text);
    if (::close(fd) != 0 && result == 0) result = errno;
    return result;
}

} // namespace platform
