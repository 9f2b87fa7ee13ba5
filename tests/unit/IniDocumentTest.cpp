#include "platform/core/IniDocument.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using platform::IniDocument;
using namespace filetest;
using namespace std::literals;

namespace {

// Runs body in a child process as the unprivileged user nobody, without
// root's groups; the child's exit code.
int AsOrdinaryUser(const std::function<int()>& body)
{
    return InChild([&body] { return BecomeUser(65534) ? body() : 100; });
}

class IniFileTest : public TempFolderTest {};

} // namespace

TEST(IniDocumentRead, ReadingRulesOfTheFileFormat)
{
    IniDocument doc;
    doc.SetText("stray line before any section\r\n"
                "Key=ignored\n"
                "; comment\r\n"
                "   [ Device5 ]  \r\n"
                "  present = 1  \r"
                "\r\n"
                "Group = 3\n"
                "a line without equals\n"
                "Szene0==x=y\n"
                "[DEVICE7]\r\n"
                "PRESENT=0\r\n"
                "[Device7]\r\n"
                "present=2\r\n"
                "present=5\r\n"
                "[Nul]\r\n"
                "Inside=a\0b=c\r\n"
                "\0\r\n"
                "Ends=\0 d \0\r\n"
                "[After]\r\n"
                "x=1\r\n"sv);
    // Section names and keys regardless of case; the last occurrence wins.
    EXPECT_EQ(doc.ReadString("device5", "PRESENT", "-"), "1");
    EXPECT_EQ(doc.ReadInteger("Device5", "Group", -1), 3);
    EXPECT_EQ(doc.ReadString("Device5", "Szene0", "-"), "=x=y");
    EXPECT_EQ(doc.ReadInteger("Device7", "present", -1), 5);
    // A NUL byte is one byte of its line, trimmed like a blank at its ends;
    // what follows it is read as usual.
    EXPECT_EQ(doc.ReadString("Nul", "Inside", "-"), "a\0b=c"s);
    EXPECT_EQ(doc.ReadString("Nul", "Ends", "-"), "d");
    EXPECT_EQ(doc.ReadInteger("After", "x", 0), 1);
    EXPECT_EQ(doc.ReadString("Missing", "Key", "dflt"), "dflt");
    EXPECT_EQ(doc.ReadString("Device5", "Missing", "dflt"), "dflt");

    // Trimmed, comments and stray lines dropped; a line without "=" kept but no key.
    EXPECT_EQ(doc.ToText(),
              "[Device5]\r\npresent=1\r\nGroup=3\r\na line without equals\r\nSzene0==x=y\r\n\r\n"
              "[DEVICE7]\r\nPRESENT=0\r\n\r\n"
              "[Device7]\r\npresent=2\r\npresent=5\r\n\r\n"
              "[Nul]\r\nInside=a\0b=c\r\nEnds=d\r\n\r\n"
              "[After]\r\nx=1\r\n\r\n"s);
    EXPECT_FALSE(doc.ValueExists("Device5", "a line without equals"));
}

TEST(IniDocumentRead, AByteOrderMarkBeforeTheFirstLineIsSkipped)
{
    struct Case {
        std::string_view text;
        const char* model; // as written back
    } cases[] = {
        {"\xEF\xBB\xBF[System]\r\nRemoteId=0x0184A23F\r\n", "[System]\r\nRemoteId=0x0184A23F\r\n\r\n"},
        {"\xEF\xBB\xBF\r\n  [System]\nRemoteId=1\n", "[System]\r\nRemoteId=1\r\n\r\n"},
        {"\xEF\xBB\xBF", ""},
        // Only at the very start: elsewhere the bytes are text like any other.
        {"[A]\n\xEF\xBB\xBF[B]\nk=\xEF\xBB\xBF\n", "[A]\r\n\xEF\xBB\xBF[B]\r\nk=\xEF\xBB\xBF\r\n\r\n"},
        {" \xEF\xBB\xBF[A]\nk=1\n", ""},
        {"\xEF\xBB[A]\nk=1\n", ""},
    };
    for (const Case& c : cases) {
        IniDocument doc;
        doc.SetText(c.text);
        EXPECT_EQ(doc.ToText(), c.model) << testing::PrintToString(std::string(c.text));
    }
}

TEST(IniDocumentRead, IntegersAndBooleans)
{
    IniDocument doc;
    doc.SetText("[S]\nhex=0x1F\nHEX=0X10\ndollar=$20\nneg=-4\nblank=\nword=true\ntwo=2\nshort=0x\n"
                "padded= 7\nbad=12a\n");
    struct Case {
        const char* key;
        int32_t expected;
    } integers[] = {{"hex", 16}, {"dollar", 32}, {"neg", -4}, {"blank", -1}, {"word", -1},
                    {"two", 2},  {"short", -1},  {"padded", 7}, {"bad", -1}, {"absent", -1}};
    for (const Case& c : integers) EXPECT_EQ(doc.ReadInteger("S", c.key, -1), c.expected) << c.key;

    EXPECT_TRUE(doc.ReadBool("S", "two", false));    // any number but 0
    EXPECT_FALSE(doc.ReadBool("S", "word", false));  // "true" is no number
    EXPECT_FALSE(doc.ReadBool("S", "blank", false));
    EXPECT_TRUE(doc.ReadBool("S", "absent", true));
}

TEST(IniDocumentWrite, SectionsAndKeysKeepTheirOrder)
{
    IniDocument doc;
    EXPECT_FALSE(doc.SectionExists("System"));
    doc.WriteString("System", "RemoteId", "");
    doc.WriteBool("Device5", "present", true);
    doc.WriteInteger("Device5", "Group", -2);
    doc.WriteInteger("device5", "GROUP", 4);  // replaces the line in place
    doc.WriteString("System", "RemoteId", "0x0184A23F");
    EXPECT_TRUE(doc.SectionExists("SYSTEM"));
    EXPECT_TRUE(doc.ValueExists("Device5", "group"));
    EXPECT_EQ(doc.ToText(), "[System]\r\nRemoteId=0x0184A23F\r\n\r\n[Device5]\r\npresent=1\r\nGROUP=4\r\n\r\n");

    // A section holding only a line without "=" exists, but has no keys.
    doc.SetText("[Empty]\n[Odd]\njust text\n");
    EXPECT_FALSE(doc.SectionExists("Empty"));
    EXPECT_TRUE(doc.SectionExists("Odd"));
    EXPECT_FALSE(doc.ValueExists("Odd", "just text"));
}

TEST_F(IniFileTest, SaveThenLoadGivesTheSameModelLineForLine)
{
    IniDocument doc;
    doc.SetText("[System]\nRemoteId=0x01020304\n[Device3]\npresent=1\nSzene4=  120  \nPowerOnLevel=254\n"
                "[Button0]\nKey=2\nButton=0xFEFFAA01\n");
    doc.Rename(dir + "/saved.ini", false);
    doc.UpdateFile();
    EXPECT_EQ(ReadFile(dir + "/saved.ini"), doc.ToText());

    IniDocument loaded(dir + "/other.ini");  // does not exist: empty
    EXPECT_TRUE(loaded.Sections().empty());
    loaded.Rename(dir + "/saved.ini", true);
    ASSERT_EQ(loaded.Sections().size(), doc.Sections().size());
    for (size_t i = 0; i < doc.Sections().size(); ++i) {
        EXPECT_EQ(loaded.Sections()[i].name, doc.Sections()[i].name);
        EXPECT_EQ(loaded.Sections()[i].lines, doc.Sections()[i].lines);
    }
    EXPECT_EQ(loaded.ReadInteger("Device3", "Szene4", 0), 120);
}

TEST_F(IniFileTest, FilesThatCannotBeReadOrWritten)
{
    IniDocument doc;
    doc.WriteString("System", "RemoteId", "x");

    // Reload from a missing file empties the model.
    IniDocument reloaded;
    reloaded.WriteString("A", "b", "c");
    reloaded.Rename(dir + "/missing.ini", true);
    EXPECT_TRUE(reloaded.Sections().empty());

    // A folder is no file to write; the model keeps its content and new name.
    doc.Rename(dir, false);
    EXPECT_THROW(doc.UpdateFile(), platform::EFileError);
    EXPECT_EQ(doc.FileName(), dir);
    EXPECT_EQ(doc.ReadString("System", "RemoteId", ""), "x");

    // Nor is a pipe, which a save must not replace by a file.
    const std::string pipe = dir + "/pipe.ini";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    // With a reader, writing into the pipe would not block but succeed.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    doc.Rename(pipe, false);
    EXPECT_THROW(doc.UpdateFile(), platform::EFileError);
    close(reader);
    struct stat info {};
    ASSERT_EQ(lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(FolderEntries(dir), std::set<std::string>({"pipe.ini"}));

    // A pipe put where the chosen file was is no empty file: loading it is
    // refused and the model stays.
    IniDocument loaded;
    loaded.WriteString("A", "b", "c");
    try {
        loaded.Rename(pipe, true);
        ADD_FAILURE() << "a pipe was loaded";
    } catch (const platform::EFileError& e) {
        EXPECT_EQ(std::string(e.what()), "\"" + pipe + "\" is not a configuration file (not a regular file).");
    }
    EXPECT_EQ(loaded.ToText(), "[A]\r\nb=c\r\n\r\n");
}

TEST_F(IniFileTest, SaveReplacesTheFileWholeAndKeepsItsModeOwnerAndLinks)
{
    IniDocument doc;
    doc.WriteString("System", "RemoteId", "0x01020304");
    const std::string real = dir + "/real.ini";
    WriteFile(real, "[Old]\r\nkey=a much longer previous content than the new one\r\n\r\n");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(real.c_str(), 1234, 1234), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat(real.c_str(), &before), 0);

    // Through a relative link: the link stays, the file it names is replaced.
    ASSERT_EQ(symlink("real.ini", (dir + "/link.ini").c_str()), 0);
    doc.Rename(dir + "/link.ini", false);
    doc.UpdateFile();
    EXPECT_EQ(ReadFile(real), doc.ToText());
    struct stat after {};
    ASSERT_EQ(lstat((dir + "/link.ini").c_str(), &after), 0);
    EXPECT_TRUE(S_ISLNK(after.st_mode));
    ASSERT_EQ(stat(real.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);

    // A link to a file not there yet creates it with the mode a plain create gives.
    std::filesystem::create_directory(dir + "/sub");
    ASSERT_EQ(symlink((dir + "/sub/new.ini").c_str(), (dir + "/dangling.ini").c_str()), 0);
    const mode_t mask = umask(027);
    doc.Rename(dir + "/dangling.ini", false);
    doc.UpdateFile();
    umask(mask);
    EXPECT_EQ(ReadFile(dir + "/sub/new.ini"), doc.ToText());
    ASSERT_EQ(stat((dir + "/sub/new.ini").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);

    // No file of the writing is left behind.
    EXPECT_EQ(FolderEntries(dir), std::set<std::string>({"real.ini", "link.ini", "dangling.ini", "sub"}));
    EXPECT_EQ(FolderEntries(dir + "/sub"), std::set<std::string>({"new.ini"}));
}

TEST_F(IniFileTest, AFileThatExistsButCannotBeReadRaisesAndKeepsTheModel)
{
    const std::string locked = dir + "/locked.ini";
    WriteFile(locked, "[A]\nb=c\n");
    chmod(dir.c_str(), 0755);
    chmod(locked.c_str(), 0);
    // Root reads everything, so the check runs as an unprivileged user.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && setuid(65534) != 0) std::_Exit(3);
            bool raisedOnCreate = false;
            try {
                IniDocument doc(locked);
            } catch (const platform::EFileError&) {
                raisedOnCreate = true;
            }
            IniDocument doc;
            doc.WriteString("System", "RemoteId", "x");
            doc.Rename(dir + "/old.ini", false);
            bool raisedOnReload = false;
            try {
                doc.Rename(locked, true);
            } catch (const platform::EFileError&) {
                raisedOnReload = true;
            }
            // Content and name both stay, so the next save writes the old file.
            const bool kept =
                doc.ReadString("System", "RemoteId", "") == "x" && doc.FileName() == dir + "/old.ini";
            std::_Exit(raisedOnCreate && raisedOnReload && kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(IniFileTest, ASaveThatARenameWouldSpoilWritesTheFileInPlace)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files and folders to other users";
    const uid_t nobody = 65534, other = 1234;
    struct Case {
        const char* name;
        uid_t fileOwner;
        gid_t fileGroup;
        mode_t fileMode;
        uid_t folderOwner;
        mode_t folderMode;
        bool secondLink;
        bool renamed; // replaced by a new file rather than written in place
    } cases[] = {
        {"own file in own folder", nobody, nobody, 0640, nobody, 0755, false, true},
        {"own file in a folder the user may not write", nobody, nobody, 0640, 0, 0755, false, false},
        {"another user's writable file, folder not writable", 0, 0, 0666, 0, 0755, false, false},
        {"another user's writable file in a sticky folder", other, other, 0666, 0, 01777, false, false},
        {"own file with a second hard link", nobody, nobody, 0644, nobody, 0755, true, false},
        {"own file of a group the user is not in", nobody, 0, 0664, nobody, 0755, false, false},
    };
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0); // nobody reaches the folders through it
    IniDocument doc;
    doc.WriteString("System", "RemoteId", "0x01020304");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string folder = dir + "/case" + std::to_string(i);
        const std::string file = folder + "/saved.ini";
        const std::string link = folder + "/other.ini";
        std::filesystem::create_directory(folder);
        WriteFile(file, "[Old]\r\nkey=a much longer previous content than the new one\r\n\r\n");
        if (c.secondLink) {
            ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
        }
        ASSERT_EQ(chown(file.c_str(), c.fileOwner, c.fileGroup), 0);
        ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
        ASSERT_EQ(chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        struct stat before {};
        ASSERT_EQ(stat(file.c_str(), &before), 0);

        doc.Rename(file, false);
        const int code = AsOrdinaryUser([&] {
            try {
                doc.UpdateFile();
                return 0;
            } catch (const platform::EFileError& error) {
                std::fprintf(stderr, "%s\n", error.what());
                return 1;
            }
        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(ReadFile(file), doc.ToText());
        if (c.secondLink) {
            EXPECT_EQ(ReadFile(link), doc.ToText());
        }
        struct stat after {};
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino != before.st_ino, c.renamed);
        EXPECT_EQ(after.st_mode & 07777, c.fileMode);
        EXPECT_EQ(after.st_uid, c.fileOwner);
        EXPECT_EQ(after.st_gid, c.fileGroup);
        const std::set<std::string> names = c.secondLink ? std::set<std::string>{"saved.ini", "other.ini"}
                                                         : std::set<std::string>{"saved.ini"};
        EXPECT_EQ(FolderEntries(folder), names);
    }
}
