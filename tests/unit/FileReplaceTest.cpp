// The writer behind a save, where it meets what the file system and other
// processes do: attributes and ACLs, full disks and size limits, a second
// writer, a file bound over another, and a save that is killed.

#include "platform/core/FileReplace.h"
#include "platform/core/IniDocument.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using namespace filetest;

namespace {

std::string Attribute(const std::string& path, const char* name)
{
    char value[1024];
    const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? std::string() : std::string(value, static_cast<std::size_t>(size));
}

// In a child: mounts of its own, gone when it ends. Needs root.
bool OwnMounts()
{
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Exit code of a child that could not set up what a case needs.
constexpr int kCannotMount = 77;

// An access ACL as the kernel stores it in system.posix_acl_access: the
// owner, one named user and the group with their bits, the mask, others.
std::string AccessAcl(uint32_t namedUser, unsigned owner, unsigned user, unsigned group, unsigned mask,
                      unsigned other)
{
    std::string blob;
    auto le = [&blob](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            blob += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
        le(tag, 2);
        le(perm, 2);
        le(id, 4);
    };
    le(2, 4); // version
    entry(0x01, owner, ~0u);
    entry(0x02, user, namedUser);
    entry(0x04, group, ~0u);
    entry(0x10, mask, ~0u);
    entry(0x20, other, ~0u);
    return blob;
}

class FileReplace : public TempFolderTest {};

} // namespace

TEST_F(FileReplace, TheOwnersSaveKeepsTheAclTheAttributesAndTheMode)
{
    const bool root = geteuid() == 0;
    const uid_t owner = root ? 1001 : geteuid();
    const uid_t named = 1002;
    const std::string folder = dir + "/own";
    const std::string file = folder + "/saved.ini";
    std::filesystem::create_directory(folder);
    WriteFile(file, "[Old]\r\n");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    // rw for the owner and user 1002, r for the group, so the mask (shown in
    // the group bits of the mode) is rw while the group's own bits stay r.
    const std::string acl = AccessAcl(named, 6, 6, 4, 6, 0);
    if (setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        setxattr(file.c_str(), "user.note", "keep me", 7, 0) != 0)
        GTEST_SKIP() << "the temporary folder's file system keeps no ACL or user attribute: "
                     << std::strerror(errno);
    if (root) {
        ASSERT_EQ(chown(folder.c_str(), owner, owner), 0);
        ASSERT_EQ(chown(file.c_str(), owner, owner), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    ASSERT_EQ(before.st_mode & 07777, 0660u);

    const std::string text = "[System]\r\nRemoteId=0x01020304\r\n\r\n";
    EXPECT_EQ(InChild([&] {
                  if (root && !BecomeUser(owner)) return 100;
                  return platform::ReplaceFile(file, text);
              }),
              0);

    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino); // replaced by a new file, not written in place
    EXPECT_EQ(ReadFile(file), text);
    EXPECT_EQ(after.st_mode & 07777, 0660u);
    EXPECT_EQ(after.st_uid, owner);
    EXPECT_EQ(Attribute(file, "system.posix_acl_access"), acl);
    EXPECT_EQ(Attribute(file, "user.note"), "keep me");
    EXPECT_EQ(FolderEntries(folder), std::set<std::string>({"saved.ini"}));
    if (root) {
        // The user the ACL names may still save the file.
        EXPECT_EQ(InChild([&] {
                      if (!BecomeUser(named)) return 100;
                      return platform::ReplaceFile(file, "[Theirs]\r\n");
                  }),
                  0);
        EXPECT_EQ(ReadFile(file), "[Theirs]\r\n");
    }
}

// A second hard link makes the save write in place, where a text that does
// not fit must leave the old one whole.
TEST_F(FileReplace, AnInPlaceSaveThatDoesNotFitLeavesTheOldTextWhole)
{
    struct Case {
        const char* name;
        bool fullFileSystem; // else a file-size limit
        std::size_t oldSize, textSize;
        int error;
    } cases[] = {
        {"full file system", true, 0, 200000, ENOSPC},
        {"file-size limit", false, 0, 200000, EFBIG},
        // The kernel checks the limit against each write's end: a text no
        // longer than the old one would stop at the limit over the old tail.
        {"file-size limit below the old file's size", false, 142890, 100000, EFBIG},
    };
    auto configuration = [](std::size_t size, const char* key) {
        std::string text = "[System]\r\nRemoteId=0x01020304\r\n\r\n";
        for (int a = 0; text.size() < size; ++a)
            text += "[Device" + std::to_string(a) + "]\r\npresent=1\r\n" + key + "=3\r\nPowerOnLevel=254\r\n\r\n";
        return text.substr(0, std::max(size, std::size_t(40)));
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string old = configuration(c.oldSize, "Old");
        const std::string text = configuration(c.textSize, "Group");
        const std::string folder = dir + "/" + c.name;
        const std::string file = folder + "/saved.ini";
        std::filesystem::create_directory(folder);
        const int code = InChild([&] {
            if (c.fullFileSystem) {
                if (geteuid() != 0 || !OwnMounts() ||
                    mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=128k") != 0)
                    return kCannotMount;
                WriteFile(file, old);
                if (link(file.c_str(), (folder + "/other.ini").c_str()) != 0) return 101;
                // Fill what is left.
                std::ofstream filler(folder + "/filler", std::ios::binary);
                const std::string block(4096, 'x');
                while (filler.write(block.data(), block.size()) && filler.flush()) {
                }
            } else {
                WriteFile(file, old);
                if (link(file.c_str(), (folder + "/other.ini").c_str()) != 0) return 101;
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{65536, 65536};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 102;
            }
            bool partlyWritten = true;
            const int error = platform::ReplaceFile(file, text, &partlyWritten);
            if (error != c.error) {
                std::fprintf(stderr, "error %d: %s\n", error, std::strerror(error));
                return 103;
            }
            if (partlyWritten) return 104;
            if (ReadFile(file) != old || ReadFile(folder + "/other.ini") != old) return 105;
            std::filesystem::remove(folder + "/filler");
            const std::set<std::string> names{"saved.ini", "other.ini"};
            return FolderEntries(folder) == names ? 0 : 106;
        });
        if (code == kCannotMount) {
            std::printf("[  SKIPPED ] %s: cannot mount a small file system here (needs root)\n", c.name);
            continue;
        }
        EXPECT_EQ(code, 0);
    }
}

TEST_F(FileReplace, TwoSavesInPlaceAtOnceLeaveOneWholeText)
{
    const std::string file = dir + "/saved.ini";
    WriteFile(file, "[Old]\r\n");
    ASSERT_EQ(link(file.c_str(), (dir + "/other.ini").c_str()), 0); // written in place
    const std::string a = std::string(2 << 20, 'a') + "\r\n";
    const std::string b = std::string(1 << 20, 'b') + "\r\n";
    for (int round = 0; round < 40; ++round) {
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        auto writer = [&](const std::string& text) {
            return [&, text] {
                close(go[1]);
                char byte;
                if (read(go[0], &byte, 1) != 0) return 100;
                return platform::ReplaceFile(file, text);
            };
        };
        const pid_t first = Start(writer(a));
        const pid_t second = Start(writer(b));
        close(go[0]);
        close(go[1]); // both start
        EXPECT_EQ(Wait(first), 0);
        EXPECT_EQ(Wait(second), 0);
        const std::string text = ReadFile(file);
        ASSERT_TRUE(text == a || text == b) << "round " << round << ": " << text.size() << " bytes, starting "
                                            << text.front() << ", ending " << text[text.size() - 3];
    }
}

// A single file bound over the target, as containers mount files: the
// rename cannot replace a mount point, the file is written in place.
TEST_F(FileReplace, AFileThatIsAMountPointIsWrittenInPlace)
{
    const std::string source = dir + "/source.ini";
    const std::string file = dir + "/saved.ini";
    WriteFile(source, "[Old]\r\nkey=a longer previous content\r\n");
    WriteFile(file, "");
    const std::string text = "[System]\r\nRemoteId=0x01020304\r\n";
    const int code = InChild([&] {
        if (geteuid() != 0 || !OwnMounts() || mount(source.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return kCannotMount;
        const int error = platform::ReplaceFile(file, text);
        if (error != 0) {
            std::fprintf(stderr, "error %d: %s\n", error, std::strerror(error));
            return 100;
        }
        struct stat seen {}, bound {};
        if (stat(file.c_str(), &seen) != 0 || stat(source.c_str(), &bound) != 0) return 101;
        // Still the bound file, which now holds the text.
        if (seen.st_ino != bound.st_ino || ReadFile(source) != text) return 102;
        return umount(file.c_str()) == 0 ? 0 : 103;
    });
    if (code == kCannotMount) GTEST_SKIP() << "cannot bind-mount a file here (needs root)";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(file), ""); // the file under the mount is untouched
    EXPECT_EQ(FolderEntries(dir), std::set<std::string>({"source.ini", "saved.ini"}));
}

// The file-size limit kills a save midway through writing its new file
// (SIGXFSZ not ignored), at a point a kill from outside could meet too.
TEST_F(FileReplace, ASaveKilledMidwayLeavesNoFileBehind)
{
    const std::string old = "[Old]\r\n";
    const std::string text(1 << 20, 'x');
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "replacing a file" : "creating a file");
        const std::string folder = dir + (exists ? "/replacing" : "/creating");
        const std::string file = folder + "/saved.ini";
        std::filesystem::create_directory(folder);
        if (exists) WriteFile(file, old);
        const int code = InChild([&] {
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit noCore{0, 0}, limit{65536, 65536};
            if (setrlimit(RLIMIT_CORE, &noCore) != 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
            platform::ReplaceFile(file, text);
            return 101;
        });
        EXPECT_EQ(code, 128 + SIGXFSZ);
        EXPECT_EQ(FolderEntries(folder), exists ? std::set<std::string>{"saved.ini"} : std::set<std::string>{});
        if (exists) {
            EXPECT_EQ(ReadFile(file), old);
        }
    }
}

// Only this program's own leftovers go: files named with its marker, of the
// saved file, the user's own, held by no running save. A user's backups
// named alike stay, whatever their suffix.
TEST_F(FileReplace, ASaveRemovesOnlyWhatAKilledSaveOfTheSameFileLeft)
{
    const bool root = geteuid() == 0;
    const uid_t user = root ? 1001 : geteuid();
    const std::string file = dir + "/saved.ini";
    const std::string marked = ".saved.ini.~wdc-unsaved~";
    WriteFile(file, "[Old]\r\n");
    const std::set<std::string> kept{
        "saved.ini",
        ".saved.ini.original", ".saved.ini.20241215", ".saved.ini.previous",
        ".saved.ini.backup01", ".saved.ini.v2backup", ".saved.ini.Ab3dEf9h", // backups
        marked + "Held0123",                                                 // a save running now holds it
        marked + "Ab3dEf9",                                                  // not the name a save gives
        ".other.ini.~wdc-unsaved~Ab3dEf9h",                                  // of another file
    };
    for (const std::string& name : kept)
        if (name != "saved.ini") WriteFile(dir + "/" + name, "left");
    WriteFile(dir + "/" + marked + "Ab3dEf9h", std::string(4096, 'x'));
    std::set<std::string> expected = kept;
    if (root) {
        // Another user's file of the name is no leftover of this user's saves.
        WriteFile(dir + "/" + marked + "Theirs12", "theirs");
        expected.insert(marked + "Theirs12");
        for (const std::string& name : FolderEntries(dir))
            ASSERT_EQ(chown((dir + "/" + name).c_str(), name == marked + "Theirs12" ? 1002 : user, user), 0);
        ASSERT_EQ(chown(dir.c_str(), user, user), 0);
    }
    // The running save is another process, as the lock of one is.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = Start([&] {
        const int held = open((dir + "/" + marked + "Held0123").c_str(), O_WRONLY | O_CLOEXEC);
        if (held < 0 || flock(held, LOCK_EX) != 0) return 100;
        if (write(ready[1], "x", 1) != 1) return 101;
        pause();
        return 0;
    });
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    EXPECT_EQ(InChild([&] {
                  if (root && !BecomeUser(user)) return 100;
                  return platform::ReplaceFile(file, "[New]\r\n");
              }),
              0);
    kill(holder, SIGKILL);
    Wait(holder);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(FolderEntries(dir), expected);
    EXPECT_EQ(ReadFile(file), "[New]\r\n");
}

namespace {

// Another program's hold on a file: an exclusive flock taken in a child,
// kept until release() or the end of the test.
class Holder {
  public:
    explicit Holder(const std::string& path)
    {
        int ready[2];
        if (pipe(ready) != 0 || pipe(go_) != 0) return;
        pid_ = Start([&] {
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || flock(fd, LOCK_EX) != 0) return 100;
            if (write(ready[1], "x", 1) != 1) return 101;
            char byte;
            return read(go_[0], &byte, 1) == 1 ? 0 : 102;
        });
        close(ready[1]);
        char byte;
        held_ = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~Holder() { Release(); }
    bool Held() const { return held_; }
    void Release()
    {
        if (pid_ <= 0) return;
        if (write(go_[1], "x", 1) != 1) kill(pid_, SIGKILL);
        Wait(pid_);
        pid_ = -1;
        close(go_[0]);
        close(go_[1]);
    }

  private:
    pid_t pid_ = -1;
    int go_[2]{-1, -1};
    bool held_ = false;
};

platform::LockWait CountedWait(int& pauses, std::chrono::milliseconds limit,
                               const std::function<void()>& onPause = {})
{
    return {[&pauses, onPause](std::chrono::milliseconds length) {
                ++pauses;
                if (onPause) onPause();
                std::this_thread::sleep_for(length);
                return true;
            },
            limit};
}

} // namespace

// A file another program holds locked is waited for in short attempts with
// the caller's pause between them, then given up with kFileInUse and the
// file untouched; released in time, the save or load goes on.
TEST_F(FileReplace, SavesAndLoadsWaitForTheLockOfAnotherProgram)
{
    struct Case {
        const char* name;
        bool load;
        bool secondLink; // a save written in place
    } cases[] = {
        {"save by rename", false, false},
        {"save in place", false, true},
        {"load", true, false},
    };
    const std::string old = "[Old]\r\n\r\n";
    const std::string text = "[New]\r\n\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir + "/saved.ini";
        WriteFile(file, old);
        if (c.secondLink) {
            ASSERT_EQ(link(file.c_str(), (dir + "/other.ini").c_str()), 0);
        }
        struct stat before {};
        ASSERT_EQ(stat(file.c_str(), &before), 0);
        platform::IniDocument loaded;
        loaded.SetText("[Kept]\r\n");
        auto attempt = [&](const platform::LockWait& wait) -> std::string {
            if (!c.load) return std::strerror(platform::ReplaceFile(file, text, nullptr, wait));
            try {
                loaded.Rename(file, true, wait);
                return "loaded";
            } catch (const platform::EFileError& e) {
                return e.what();
            }
        };
        {
            Holder holder(file);
            ASSERT_TRUE(holder.Held());
            int pauses = 0;
            const auto start = std::chrono::steady_clock::now();
            const std::string result = attempt(CountedWait(pauses, std::chrono::milliseconds(300)));
            const auto waited = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(result, c.load ? "\"" + file + "\" is in use by another program, nothing was loaded."
                                     : std::strerror(platform::kFileInUse));
            EXPECT_GE(pauses, 3);
            EXPECT_GE(waited, std::chrono::milliseconds(300));
            EXPECT_LT(waited, std::chrono::seconds(2));
            EXPECT_EQ(ReadFile(file), old);
            EXPECT_EQ(loaded.ToText(), "[Kept]\r\n\r\n");
            // A pause that gives up ends the wait at once.
            const platform::LockWait givingUp{[](std::chrono::milliseconds) { return false; }};
            EXPECT_NE(attempt(givingUp), c.load ? "loaded" : std::strerror(0));
        }
        {
            // Released during the wait: the save or load goes on. A save that
            // renames waits too: the file is the old one until the release.
            Holder holder(file);
            int pauses = 0;
            const std::string result = attempt(CountedWait(pauses, std::chrono::seconds(5), [&] {
                if (pauses != 10) return;
                struct stat during {};
                EXPECT_EQ(stat(file.c_str(), &during), 0);
                EXPECT_EQ(during.st_ino, before.st_ino);
                EXPECT_EQ(ReadFile(file), old);
                holder.Release();
            }));
            EXPECT_EQ(result, c.load ? "loaded" : std::strerror(0));
            EXPECT_GE(pauses, 10);
            EXPECT_EQ(c.load ? loaded.ToText() : ReadFile(file), c.load ? old : text);
        }
        std::filesystem::remove(file);
        std::filesystem::remove(dir + "/other.ini");
    }
}

// A save in place that waited for the lock while another save renamed a new
// file over the name writes into that new file, not into the replaced one.
TEST_F(FileReplace, ASaveInPlaceThatWaitedWritesTheFileTheNameNowNames)
{
    const bool root = geteuid() == 0;
    if (!root) GTEST_SKIP() << "needs a second user to save in place (run as root)";
    const std::string file = dir + "/saved.ini";
    WriteFile(file, "[Old]\r\n");
    ASSERT_EQ(chmod(file.c_str(), 0666), 0); // another user may write it, in place
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    // The owner's save by rename, stood in for by hand so that it holds the
    // lock for as long as the test wants.
    const pid_t renamer = Start([&] {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) return 100;
        if (write(ready[1], "x", 1) != 1) return 101;
        char byte;
        if (read(go[0], &byte, 1) != 1) return 102;
        WriteFile(dir + "/new", "[Renamed]\r\n");
        if (chmod((dir + "/new").c_str(), 0666) != 0 || rename((dir + "/new").c_str(), file.c_str()) != 0) return 103;
        return 0;
    });
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    const pid_t other = Start([&] {
        if (!BecomeUser(1001)) return 100;
        int pauses = 0;
        return platform::ReplaceFile(file, "[InPlace]\r\n", nullptr,
                                     CountedWait(pauses, std::chrono::seconds(5), [&] {
                                         if (pauses == 5 && write(go[1], "x", 1) != 1) std::_Exit(104);
                                     }));
    });
    EXPECT_EQ(Wait(other), 0);
    EXPECT_EQ(Wait(renamer), 0);
    EXPECT_EQ(ReadFile(file), "[InPlace]\r\n");
}

// The owner's save (a rename) and another user's (in place) at once, many
// times: both succeed and the file holds one text whole. (Which one ends last
// cannot be told from outside without a race of its own; that the save in
// place then writes the file the name names is shown with a held lock above.)
TEST_F(FileReplace, ASaveByRenameAndASaveInPlaceAtOnceLeaveOneWholeText)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs a second user to save in place (run as root)";
    const std::string file = dir + "/saved.ini";
    const std::string owners = "[Owner]\r\n" + std::string(256 << 10, 'o') + "\r\n";
    const std::string others = "[Other]\r\n" + std::string(128 << 10, 'x') + "\r\n";
    for (int round = 0; round < 30; ++round) {
        WriteFile(file, "[Old]\r\n");
        ASSERT_EQ(chmod(file.c_str(), 0666), 0);
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        auto saver = [&](uid_t user, const std::string& text) {
            return [&, user] {
                close(go[1]);
                char byte;
                if (read(go[0], &byte, 1) != 0) return 100;
                if (user != 0 && !BecomeUser(user)) return 101;
                return platform::ReplaceFile(file, text);
            };
        };
        const pid_t owner = Start(saver(0, owners));
        const pid_t other = Start(saver(1001, others));
        close(go[0]);
        close(go[1]);
        EXPECT_EQ(Wait(owner), 0);
        EXPECT_EQ(Wait(other), 0);
        const std::string text = ReadFile(file);
        ASSERT_TRUE(text == owners || text == others) << "round " << round << ": " << text.size() << " bytes";
        ASSERT_EQ(FolderEntries(dir), std::set<std::string>({"saved.ini"}));
    }
}

// Loads while another instance saves the file in place, over and over: each
// load reads one text whole, the old or the new.
TEST_F(FileReplace, ALoadDuringASaveInPlaceReadsOneWholeText)
{
    const std::string file = dir + "/saved.ini";
    auto text = [](const char* name, int sections) {
        platform::IniDocument doc;
        for (int a = 0; a < sections; ++a)
            doc.WriteString(name + std::to_string(a), "present", "1");
        return doc.ToText();
    };
    const std::string a = text("A", 20000), b = text("B", 12000);
    WriteFile(file, a);
    ASSERT_EQ(link(file.c_str(), (dir + "/other.ini").c_str()), 0); // written in place
    const pid_t saver = Start([&] {
        for (int round = 0; round < 30; ++round)
            if (platform::ReplaceFile(file, round % 2 ? a : b) != 0) return 100;
        return 0;
    });
    int loads = 0, mixed = 0;
    for (pid_t done = 0; done == 0; ++loads) {
        platform::IniDocument loaded;
        loaded.Rename(file, true);
        const std::string seen = loaded.ToText();
        if (seen != a && seen != b) ++mixed;
        int status = 0;
        done = waitpid(saver, &status, WNOHANG);
        if (done == saver) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
    EXPECT_EQ(mixed, 0) << "of " << loads << " loads";
}

// A file mounted into a folder that has no room for a new file beside it
// (read-only, or full) is written in place.
TEST_F(FileReplace, AFileMountedIntoAReadOnlyOrFullFolderIsWrittenInPlace)
{
    const std::string source = dir + "/source.ini";
    const std::string folder = dir + "/mounted";
    const std::string file = folder + "/saved.ini";
    const std::string text = "[System]\r\nRemoteId=0x01020304\r\n\r\n";
    std::filesystem::create_directory(folder);
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full folder" : "read-only folder");
        WriteFile(source, "[Old]\r\nkey=a longer previous content\r\n");
        const int code = InChild([&] {
            if (geteuid() != 0 || !OwnMounts() || mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
                return kCannotMount;
            WriteFile(file, "");
            if (full) {
                std::ofstream filler(folder + "/filler", std::ios::binary);
                const std::string block(4096, 'x');
                while (filler.write(block.data(), block.size()) && filler.flush()) {
                }
            } else if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                return kCannotMount;
            }
            if (mount(source.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0) return kCannotMount;
            const int error = platform::ReplaceFile(file, text);
            if (error != 0) {
                std::fprintf(stderr, "error %d: %s\n", error, std::strerror(error));
                return 100;
            }
            return 0;
        });
        if (code == kCannotMount) {
            std::printf("[  SKIPPED ] cannot mount here (needs root); the seam below stands in\n");
            continue;
        }
        EXPECT_EQ(code, 0);
        EXPECT_EQ(ReadFile(source), text);
    }
}

// The same through the seam, where no mount is at hand: each errno of a
// folder without room for a new file makes the save write in place (the
// file keeps its inode); another errno still refuses the save.
TEST_F(FileReplace, NoRoomForANewFileBesideItWritesTheFileInPlace)
{
    struct Case {
        int error;
        int result;
    } cases[] = {{EROFS, 0}, {ENOSPC, 0}, {EDQUOT, 0}, {EIO, EIO}};
    const std::string file = dir + "/saved.ini";
    const std::string old = "[Old]\r\nkey=a longer previous content\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        WriteFile(file, old);
        struct stat before {}, after {};
        ASSERT_EQ(stat(file.c_str(), &before), 0);
        platform::SimulateNoNewFile(c.error);
        const int result = platform::ReplaceFile(file, "[New]\r\n");
        platform::SimulateNoNewFile(0);
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(ReadFile(file), c.result ? old : "[New]\r\n");
        EXPECT_EQ(FolderEntries(dir), std::set<std::string>({"saved.ini"}));
    }
}

// Links are followed as the kernel's protection of shared sticky folders
// would: there only a link of the saving user's own or of the folder's
// owner; elsewhere any link.
TEST_F(FileReplace, ALinkPlantedInASharedStickyFolderIsNotFollowed)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs other users (run as root)";
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner, linkOwner;
        int error;
    } cases[] = {
        {"another user's link in a shared sticky folder", 01777, 0, 1001, EACCES},
        {"the user's own link there", 01777, 0, 0, 0},
        {"the folder owner's link there", 01777, 1001, 1001, 0},
        {"another user's link in a folder that is not sticky", 0777, 0, 1001, 0},
    };
    const std::string victim = dir + "/victim.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir + "/shared";
        std::filesystem::create_directory(folder);
        WriteFile(victim, "[Victim]\r\n");
        ASSERT_EQ(chown(folder.c_str(), c.folderOwner, 0), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        const std::string link = folder + "/x.ini";
        ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
        ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        EXPECT_EQ(platform::ReplaceFile(link, "[New]\r\n"), c.error);
        EXPECT_EQ(ReadFile(victim), c.error ? "[Victim]\r\n" : "[New]\r\n");
        EXPECT_EQ(FolderEntries(folder), std::set<std::string>({"x.ini"}));
        std::filesystem::remove_all(folder);
    }
}

// In a folder that keeps every name made in it, a named copy could never go
// again: saves there make none.
TEST_F(FileReplace, AnAppendOnlyFolderGetsNoCopyThatCannotGo)
{
    const std::string folder = dir + "/kept";
    const std::string file = folder + "/saved.ini";
    std::filesystem::create_directory(folder);
    WriteFile(file, "[Old]\r\nwith a longer text\r\n");
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    const bool set = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags |= FS_APPEND_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (!set) {
        close(fd);
        GTEST_SKIP() << "cannot make a folder append-only here: " << std::strerror(errno);
    }
    const int replaced = platform::ReplaceFile(file, "[New]\r\n");
    const int created = platform::ReplaceFile(folder + "/created.ini", "[Created]\r\n");
    const std::set<std::string> entries = FolderEntries(folder);
    flags &= ~FS_APPEND_FL;
    EXPECT_EQ(ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
    close(fd);
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(entries, std::set<std::string>({"saved.ini", "created.ini"}));
    EXPECT_EQ(ReadFile(file), "[New]\r\n");
    EXPECT_EQ(ReadFile(folder + "/created.ini"), "[Created]\r\n");
}
