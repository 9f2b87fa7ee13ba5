// The writer behind a save, where it meets what the file system and other
// processes do: attributes and ACLs, full disks and size limits, a second
// writer, a file bound over another, and a save that is killed.

#include "platform/core/FileReplace.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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
        int error;
    } cases[] = {
        {"full file system", true, ENOSPC},
        {"file-size limit", false, EFBIG},
    };
    const std::string old = "[System]\r\nRemoteId=0x01020304\r\n\r\n[Device5]\r\npresent=1\r\n\r\n";
    std::string text;
    for (int a = 0; text.size() < 200000; ++a)
        text += "[Device" + std::to_string(a) + "]\r\npresent=1\r\nGroup=3\r\nPowerOnLevel=254\r\n\r\n";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir + "/" + (c.fullFileSystem ? "full" : "limited");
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
                const rlimit limit{16384, 16384};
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

TEST_F(FileReplace, TheNextSaveRemovesWhatAKilledSaveOfTheSameFileLeft)
{
    const std::string file = dir + "/saved.ini";
    WriteFile(file, "[Old]\r\n");
    const std::set<std::string> kept{
        "saved.ini",
        ".saved.ini.Held0123", // a save running now holds it
        ".saved.ini.bak",      // not the name a save gives
        ".other.ini.Ab3dEf9h", // of another file
    };
    for (const std::string& name : kept)
        if (name != "saved.ini") WriteFile(dir + "/" + name, "left");
    WriteFile(dir + "/.saved.ini.Ab3dEf9h", std::string(4096, 'x'));
    const int held = open((dir + "/.saved.ini.Held0123").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    EXPECT_EQ(platform::ReplaceFile(file, "[New]\r\n"), 0);
    close(held);
    EXPECT_EQ(FolderEntries(dir), kept);
    EXPECT_EQ(ReadFile(file), "[New]\r\n");
}
