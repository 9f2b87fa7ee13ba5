// "Save to File" and "Load from File".

#include "Fixture.h"

#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::literals;

namespace {

// Reads the whole file as raw bytes, so CR, LF and NUL bytes reach the comparison unchanged.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Names only, without the folder, so the result can be compared with a fixed set to show that no
// leftover temporary file remains.
std::set<std::string> FolderEntries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Runs body in a child process; its exit code, or -1 when it did not exit.
int InChild(const std::function<int()>& body)
{
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::fflush(nullptr);
    const pid_t pid = fork();
    // _Exit skips atexit handlers and destructors of the state the child copied from the parent,
    // so the test framework's state is not torn down twice.
    if (pid == 0) std::_Exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// SetUp starts the tool before each test. Load and Save queue the file name as the next file
// dialog's answer, then trigger the menu action that consumes it.
class ConfigFile : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        StartTool();
    }
    void Load(const std::string& text)
    {
        // The same file name is reused and truncated on each call, so every load sees only the
        // newest text.
        const std::string file = TempPath("load.ini");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        dialogs.fileAnswers.push_back(file);
        main->LoadfromFile1->trigger();
    }
    void Save(const std::string& file)
    {
        dialogs.fileAnswers.push_back(file);
        main->SavetoFile1->trigger();
    }
    QStringList Devices()
    {
        QStringList items;
        // Lists the combo box items in their shown order, which the tests compare exactly.
        for (int i = 0; i < main->ComboBoxDaliDevices->count(); ++i) items << main->ComboBoxDaliDevices->itemText(i);
        return items;
    }
};

} // namespace

TEST_F(ConfigFile, DialogsCarryTheFilterAndCancelChangesNothing)
{
    main->ConfigModel()->WriteString("Device1", "present", "1");
    // With no queued answer both dialogs return cancelled, yet each request is still recorded with
    // its kind, filter and extension.
    main->ToolButton2Click(main);  // cancelled: no answer queued
    main->ToolButton5Click(main);
    ASSERT_EQ(dialogs.fileRequests.size(), 2u);
    EXPECT_EQ(dialogs.fileRequests[0].kind, platform::FileDialogRequest::Kind::Save);
    EXPECT_EQ(dialogs.fileRequests[1].kind, platform::FileDialogRequest::Kind::Open);
    for (const auto& request : dialogs.fileRequests) {
        EXPECT_EQ(request.filter, "Configuration File|*.ini");
        EXPECT_EQ(request.defaultExt, "*.ini");
    }
    // A save that ran would have written the shown controller ID into the model, so the missing
    // key shows the save did nothing.
    EXPECT_FALSE(main->ConfigModel()->ValueExists("System", "RemoteId"));
    EXPECT_EQ(main->ConfigModel()->ReadString("Device1", "present", ""), "1");
    EXPECT_EQ(main->ConfigModel()->FileName(), StartupFile());
}

TEST_F(ConfigFile, LoadUpdatesTheDeviceListAndTheControllerId)
{
    main->ComboBoxDaliDevices->addItem("7");
    main->ComboBoxDaliDevices->addItem("2");
    main->ComboBoxDaliDevices->addItem("7");
    main->ComboBoxDaliDevices->addItem("x");  // no address: neither added nor removed
    // Devices 5 and 9 count as present, section and key names matching without regard to case.
    // Device7 with present=0, Device10 with present=true and Device11 with an empty value do not.
    Load("[System]\r\nRemoteId=0x0184A23F\r\n[Device5]\r\npresent=1\r\n[Device7]\r\npresent=0\r\n"
         "[DEVICE9]\r\nPRESENT=2\r\n[Device10]\r\npresent=true\r\n[Device11]\r\npresent=\r\n");
    // Both entries of 7 and the entry 2 go, 5 and 9 are appended, and the non-numeric x stays at
    // its place.
    EXPECT_EQ(Devices(), QStringList({"x", "5", "9"}));
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "0x0184A23F");
    // After the load the progress bar is hidden again and reset to zero.
    EXPECT_TRUE(main->ProgressBar1->isHidden());
    EXPECT_EQ(main->ProgressBar1->value(), 0);
    EXPECT_TRUE(dialogs.boxes.empty());

    // A device already listed is not listed twice.
    Load("[Device5]\r\npresent=1\r\n");
    EXPECT_EQ(Devices(), QStringList({"x", "5"}));
    // Without a System section the controller ID becomes empty.
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "");
}

TEST_F(ConfigFile, AByteOrderMarkAtTheStartLosesNoSectionAndIsNotSavedBack)
{
    Load("\xEF\xBB\xBF[System]\r\nRemoteId=0x0184A23F\r\n[Device5]\r\npresent=1\r\n");
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "0x0184A23F");
    EXPECT_FALSE(main->GroupBoxDevice->isHidden());
    EXPECT_EQ(Devices(), QStringList({"5"}));

    const std::string saved = TempPath("saved.ini");
    Save(saved);
    // Each section is written followed by an empty line, and the saved text starts with no byte
    // order mark.
    EXPECT_EQ(ReadFile(saved), "[System]\r\nRemoteId=0x0184A23F\r\n\r\n[Device5]\r\npresent=1\r\n\r\n");
}

TEST_F(ConfigFile, LoadLeavesTheDeviceSelectionToTheUser)
{
    // Into an empty list: nothing becomes selected.
    Load("[Device5]\r\npresent=1\r\n[Device9]\r\npresent=1\r\n");
    EXPECT_EQ(Devices(), QStringList({"5", "9"}));
    // Adding items to an empty list leaves the current index at -1.
    EXPECT_EQ(main->ComboBoxDaliDevices->currentIndex(), -1);

    // The selected device stays selected when another one goes.
    main->ComboBoxDaliDevices->setCurrentIndex(1);
    Load("[Device9]\r\npresent=1\r\n");
    EXPECT_EQ(main->ComboBoxDaliDevices->currentText(), "9");

    // When the selected device goes, no other one takes its place.
    Load("[Device2]\r\npresent=1\r\n");
    EXPECT_EQ(Devices(), QStringList({"2"}));
    EXPECT_EQ(main->ComboBoxDaliDevices->currentIndex(), -1);
}

TEST_F(ConfigFile, LoadOfAMissingFileChangesNothing)
{
    main->ComboBoxDaliDevices->addItem("4");
    main->EditCurrentRemoteId->setText("0x01020304");
    main->ConfigModel()->WriteBool("Device4", "present", true);
    // The file is never created, so the load finds nothing to read.
    dialogs.fileAnswers.push_back(TempPath("typo.ini"));
    main->ToolButton5Click(main);
    EXPECT_EQ(Devices(), QStringList({"4"}));
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "0x01020304");
    EXPECT_TRUE(main->ConfigModel()->ReadBool("Device4", "present", false));
    EXPECT_EQ(main->ConfigModel()->FileName(), StartupFile());
}

TEST_F(ConfigFile, SaveThenLoadGivesTheSameModel)
{
    // The comment and the stray key before the first section are dropped. Blanks around keys and
    // values are trimmed, so "Group = 3" is saved as Group=3 and "  17 " as 17.
    Load("; comment\r\nstray=line\r\n[Device3]\r\npresent=1\r\nGroup = 3\r\nSzene2=  17 \r\n\r\n"
         "[Button0]\r\nKey=1\r\nButton=0xFEFF0001\r\n");
    main->EditCurrentRemoteId->setText("0x01020304");
    const std::string saved = TempPath("saved.ini");
    Save(saved);
    const std::string text = ReadFile(saved);
    // The System section comes last because the loaded text had none. The save adds it from the
    // edit's controller ID.
    EXPECT_EQ(text, "[Device3]\r\npresent=1\r\nGroup=3\r\nSzene2=17\r\n\r\n"
                    "[Button0]\r\nKey=1\r\nButton=0xFEFF0001\r\n\r\n"
                    "[System]\r\nRemoteId=0x01020304\r\n\r\n");
    EXPECT_EQ(main->ConfigModel()->FileName(), saved);

    // Saving over an existing file replaces it without a question.
    main->ConfigModel()->WriteInteger("Device3", "Group", 4);
    Save(saved);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_NE(ReadFile(saved).find("Group=4"), std::string::npos);

    dialogs.fileAnswers.push_back(saved);
    main->ToolButton5Click(main);
    // A save followed by a load of the same file gives a model whose text equals the file byte for
    // byte.
    EXPECT_EQ(main->ConfigModel()->ToText(), ReadFile(saved));
    EXPECT_EQ(Devices(), QStringList({"3"}));
}

// A NUL byte near the start marks a file of wide characters, which is
// refused; one further on is one byte of its line.
TEST_F(ConfigFile, LoadReadsPastANulByteFurtherOnAndSaveWritesItBack)
{
    // The 600-character line moves the NUL far enough from the start that it is not taken as a
    // sign of wide text.
    const std::string note = "Note=" + std::string(600, 'n') + "\r\n";
    Load("[Device1]\r\npresent=1\r\n" + note + "Note=a\0b\r\n[Device2]\r\npresent=1\r\n"s);
    EXPECT_EQ(Devices(), QStringList({"1", "2"}));
    const std::string saved = TempPath("saved.ini");
    Save(saved);
    // The loaded text had no System section, so the edit is empty and the save writes an empty
    // RemoteId.
    EXPECT_EQ(ReadFile(saved), "[Device1]\r\npresent=1\r\n" + note + "Note=a\0b\r\n\r\n"
                               "[Device2]\r\npresent=1\r\n\r\n[System]\r\nRemoteId=\r\n\r\n"s);
}

TEST_F(ConfigFile, AFailedSaveKeepsThePreviousFileAndTheModelsFileName)
{
    struct Case {
        const char* name;
        mode_t folderMode;
        mode_t fileMode;
        bool asOrdinaryUser;  // root writes into any folder
        rlim_t fileSizeLimit; // 0: none
        bool secondLink;      // written in place rather than replaced
        const char* error;
    } cases[] = {
        {"folder without write permission", 0555, 0644, true, 0, false, "Permission denied"},
        // The folder would allow a new file in its place, the file does not.
        {"write-protected file in a writable folder", 0777, 0444, true, 0, false, "Permission denied"},
        {"write cut off by the file-size limit", 0755, 0644, false, 64, false, "File too large"},
        {"hard-linked file beyond the file-size limit", 0755, 0644, false, 1024, true, "File too large"},
    };
    const std::string folder = TempPath("configs");
    const std::string target = folder + "/saved.ini";
    const std::string previous = "[System]\r\nRemoteId=0x0184A23F\r\n\r\n[Device5]\r\npresent=1\r\n\r\n";
    std::filesystem::create_directory(folder);
    // The previous content must survive every failed case below unchanged.
    std::ofstream(target, std::ios::binary) << previous;
    // Far more than the limit lets through, so the write stops midway.
    for (int a = 0; a < 64; ++a)
        main->ConfigModel()->WriteInteger("Device" + std::to_string(a), "Group", a % 17);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An ordinary user must reach the folder through the test's own.
        ASSERT_EQ(chmod(tempDir.path().toLocal8Bit().constData(), 0755), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        ASSERT_EQ(chmod(target.c_str(), c.fileMode), 0);
        // With a second name the file is written in place, so the size limit cuts into the
        // existing file itself.
        if (c.secondLink) {
            ASSERT_EQ(link(target.c_str(), (folder + "/linked.ini").c_str()), 0);
        }
        // The user and size-limit changes stay inside the child, so the parent keeps its rights
        // for the checks and the cleanup. Codes 10 to 14 name the step that failed, and 0 means
        // every check passed.
        const int code = InChild([&] {
            // Drops root to user and group 65534, because root may write into any folder and the
            // permission cases would then not fail.
            if (c.asOrdinaryUser && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
            if (c.fileSizeLimit) {
                // With SIGXFSZ ignored, a write past the limit fails with EFBIG, reported as "File
                // too large", instead of killing the child.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{c.fileSizeLimit, c.fileSizeLimit};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 11;
            }
            Save(target);
            const std::string expected = "Cannot create file \"" + target + "\". " + c.error;
            if (dialogs.boxes.size() != 1 || dialogs.boxes[0].text != expected) {
                std::fprintf(stderr, "boxes: %zu, text: %s\n", dialogs.boxes.size(),
                             dialogs.boxes.empty() ? "" : dialogs.boxes.back().text.c_str());
                return 12;
            }
            if (dialogs.boxes[0].icon != platform::MsgIcon::Error) return 13;
            return main->ConfigModel()->FileName() == StartupFile() ? 0 : 14;
        });
        // The folder is made writable again before the checks, so a failing case cannot leave it
        // locked for the next case or for the cleanup.
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(ReadFile(target), previous);
        if (c.secondLink) {
            std::filesystem::remove(folder + "/linked.ini");
        }
        // The second name is removed first, so only saved.ini may remain. Any temporary file left
        // by the failed save would show here.
        EXPECT_EQ(FolderEntries(folder), std::set<std::string>({"saved.ini"}));
    }
}

TEST_F(ConfigFile, LoadRefusesWideTextAndOversizedFilesAndKeepsTheModel)
{
    struct Case {
        const char* name;
        std::string text;
        off_t size; // made sparse to this size; 0: the text's own
        const char* why;
    } cases[] = {
        {"UTF-16 little-endian", "\xFF\xFE[\0S\0y\0s\0t\0e\0m\0]\0\r\0\n\0"s, 0, "UTF-16 text"},
        {"UTF-16 big-endian", "\xFE\xFF\0[\0D\0e\0v\0i\0c\0e\0\x35\0]"s, 0, "UTF-16 text"},
        {"UTF-16 little-endian without a mark", "[\0S\0y\0s\0t\0e\0m\0]\0\r\0\n\0I\0D\0=\0\x31\0"s, 0, "UTF-16 text"},
        {"UTF-16 big-endian without a mark", "\0[\0D\0e\0v\0i\0c\0e\0\x35\0]\0\r\0\n"s, 0, "UTF-16 text"},
        {"UTF-32 little-endian", "\xFF\xFE\0\0[\0\0\0S\0\0\0]\0\0\0"s, 0, "UTF-32 text"},
        {"UTF-32 big-endian without a mark", "\0\0\0[\0\0\0S\0\0\0]\0\0\0\r\0\0\0\n"s, 0, "UTF-32 text"},
        {"NUL bytes near the start", "[Device1]\r\npresent=1\0\0\0\0\r\n"s, 0, "NUL bytes"},
        {"just over 16 MiB", "[Device1]\r\npresent=1\r\n", (16 << 20) + 1, "larger than 16 MiB"},
        {"2 GiB", "[Device1]\r\npresent=1\r\n", off_t(2) << 30, "larger than 16 MiB"},
    };
    Load("[System]\r\nRemoteId=0x0184A23F\r\n[Device5]\r\npresent=1\r\n");
    const std::string model = main->ConfigModel()->ToText();
    const std::string modelFile = main->ConfigModel()->FileName();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.boxes.clear();
        const std::string file = TempPath("odd.ini");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        if (c.size) {
            // truncate extends the file sparsely, so the 2 GiB case takes almost no disk space.
            ASSERT_EQ(truncate(file.c_str(), c.size), 0);
        }
        dialogs.fileAnswers.push_back(file);
        main->LoadfromFile1->trigger();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "\"" + file + "\" is not a configuration file (" + c.why + ").");
        EXPECT_EQ(dialogs.boxes[0].icon, platform::MsgIcon::Error);
        // A refused load must leave the model text, its file name, the controller ID and the
        // device list as they were before.
        EXPECT_EQ(main->ConfigModel()->ToText(), model);
        EXPECT_EQ(main->ConfigModel()->FileName(), modelFile);
        EXPECT_EQ(main->EditCurrentRemoteId->text(), "0x0184A23F");
        EXPECT_EQ(Devices(), QStringList({"5"}));
        std::filesystem::remove(file);
    }
}

TEST_F(ConfigFile, AFileOfExactly16MiBLoads)
{
    std::string text = "[Device1]\r\npresent=1\r\n;";
    // 16 << 20 is 16777216 bytes, exactly the limit, so the limit includes that size. The trailing
    // ';' makes the x filler one comment line.
    text.resize(16 << 20, 'x');
    Load(text);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(Devices(), QStringList({"1"}));
}

// A file another program holds locked: the save or load waits a few seconds
// with the window painting and the busy cursor showing, then says why it
// did nothing; the file and the model stay as they were.
TEST_F(ConfigFile, AFileLockedByAnotherProgramIsWaitedForWithoutFreezingTheWindow)
{
    const std::string file = TempPath("locked.ini");
    const std::string previous = "[System]\r\nRemoteId=0x0184A23F\r\n\r\n";
    // The save writes the shown controller ID into the model: the same one.
    Load("[System]\r\nRemoteId=0x01020304\r\n[Device5]\r\npresent=1\r\n");
    const std::string model = main->ConfigModel()->ToText();
    const std::string modelFile = main->ConfigModel()->FileName();
    std::ofstream(file, std::ios::binary) << previous;
    // The holder writes on ready once it holds the lock, and it lets go once it reads a byte from
    // go.
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    std::fflush(nullptr);
    const pid_t holder = fork();
    if (holder == 0) {
        // flock takes the lock on the file even though it is opened read-only. Exit code 1 means
        // the lock or the signal failed, 2 means go was never written.
        const int fd = open(file.c_str(), O_RDONLY);
        char byte = 'x';
        if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(ready[1], &byte, 1) != 1) std::_Exit(1);
        std::_Exit(read(go[0], &byte, 1) == 1 ? 0 : 2);
    }
    char byte;
    // Blocks until the lock is held, so the save cannot start before it.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    // The save and then the load each run against the same lock, which is held until the end.
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "load");
        dialogs.boxes.clear();
        int ticks = 0;
        bool busy = false;
        QTimer timer;
        timer.setInterval(50);
        // Ticks only happen while the event loop runs during the wait. At 50 ms intervals, 20
        // ticks need about one second of event processing.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            busy = busy || (QGuiApplication::overrideCursor() &&
                            QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor);
        });
        timer.start();
        const auto start = std::chrono::steady_clock::now();
        if (save)
            Save(file);
        else {
            dialogs.fileAnswers.push_back(file);
            main->LoadfromFile1->trigger();
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        timer.stop();
        // The operation must give up after a few seconds, neither at once nor after the test's own
        // time.
        EXPECT_GE(waited, 2s);
        EXPECT_LT(waited, 6s);
        EXPECT_GE(ticks, 20);
        EXPECT_TRUE(busy);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "\"" + file + "\" is in use by another program, nothing was " +
                                             (save ? "written." : "loaded."));
        EXPECT_EQ(ReadFile(file), previous);
        EXPECT_EQ(main->ConfigModel()->ToText(), model);
        EXPECT_EQ(main->ConfigModel()->FileName(), modelFile);
    }
    // Releases the holder. Exit code 0 shows it received the byte and ended normally.
    ASSERT_EQ(write(go[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
