// Start-up, the show event, "Close" and the destroy event.

#include "Fixture.h"

#include "dali/DaliCatalogue.h"
#include "platform/core/Resources.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>
#include <zlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns the whole file as bytes; a missing or unreadable file gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Tests in this fixture call StartTool themselves.
class Startup : public ToolTest {};

// The program with its catalogue resource left out, or replaced by a text.
class StartupCatalogue : public ToolTest {
protected:
    // Copies the program's resource table without the catalogue entry. Given a text, it
    // zlib-compresses it and adds it under the catalogue ID, then installs the resulting table.
    // The new entries point into entries_ and packed_, which are members so they stay alive while
    // the table is installed.
    void UseCatalogue(std::optional<std::string> text)
    {
        const platform::ResourceTable program = platform::ProgramResources();
        for (std::size_t i = 0; i < program.count; ++i)
            if (program.entries[i].id != dali::DaliCatalogueResourceId) entries_.push_back(program.entries[i]);
        if (text) {
            // compressBound gives the worst-case size; compress then writes the actual length into
            // size, and packed_ is shrunk to it.
            uLongf size = compressBound(static_cast<uLong>(text->size()));
            packed_.resize(size);
            // A failing ASSERT leaves this void function early, so a failed compression installs
            // no table.
            ASSERT_EQ(compress(packed_.data(), &size, reinterpret_cast<const Bytef*>(text->data()),
                               static_cast<uLong>(text->size())),
                      Z_OK);
            packed_.resize(size);
            entries_.push_back({dali::DaliCatalogueResourceId, packed_.data(), packed_.size()});
        }
        platform::InstallResourceTable({entries_.data(), entries_.size()});
    }

    // The texts of the recorded message boxes, in the order they appeared.
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const RecordedBox& box : dialogs.boxes) texts.push_back(box.text);
        return texts;
    }

    // The four messages a missing catalogue produces, in order.
    const std::vector<std::string> missing{"Cannot find resource", "Cannot load resource",
                                           "Cannot get size of resource", "Cannot lock resource"};

private:
    std::vector<platform::ResourceEntry> entries_;
    std::vector<unsigned char> packed_;
};

} // namespace

TEST_F(StartupCatalogue, AMissingCatalogueIsReportedAtTheStartOnce)
{
    UseCatalogue(std::nullopt);
    StartTool();
    // Without any command: the messages come with the start.
    ASSERT_TRUE(PumpUntil([&] { return dialogs.boxes.size() >= 4; }, 2000));
    EXPECT_EQ(BoxTexts(), missing);
    // Without a catalogue, a lookup yields a command with Bits 0.
    EXPECT_EQ(main->FindDaliCommand("Off").Bits, 0);
    // Further pumping brings no more boxes, so the report comes only once.
    Pump(50);
    EXPECT_EQ(BoxTexts(), missing);
    EXPECT_FALSE(platform::Application::Instance().Terminated());
}

TEST_F(StartupCatalogue, ACommandBeforeTheFirstFrameFindsTheCatalogue)
{
    // The window is not shown yet, as the later main->show() makes plain.
    StartTool(false);
    // With the real catalogue, RecallMaxLevel resolves to Base 261 and Bits 16.
    const dali::DaliCMDFrame max = main->FindDaliCommand("RecallMaxLevel");
    EXPECT_EQ(max.Base, 261);
    EXPECT_EQ(max.Bits, 16);

    // Missing, it is reported then, and not again once the window is shown.
    StopTool();
    UseCatalogue(std::nullopt);
    StartTool(false);
    // Here the lookup itself brings up the four messages.
    EXPECT_EQ(main->FindDaliCommand("RecallMaxLevel").Bits, 0);
    EXPECT_EQ(BoxTexts(), missing);
    // Showing the window afterwards adds none.
    main->show();
    Pump(100);
    EXPECT_EQ(BoxTexts(), missing);
}

TEST_F(StartupCatalogue, ACatalogueWithAValueThatIsNoIntegerIsShownAndEndsTheProgram)
{
    // A catalogue whose Base value "zz" is not an integer.
    UseCatalogue("[1]\r\nType=\"Command\"\r\nBase=zz\r\nCmd=\"Off\"\r\n");
    StartTool();
    ASSERT_TRUE(PumpUntil([&] { return platform::Application::Instance().Terminated(); }, 2000));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(dialogs.boxes[0].caption, "wireless-config");
    // The message quotes the offending value.
    EXPECT_NE(dialogs.boxes[0].text.find("'zz'"), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_FALSE(main->isVisible());
}

TEST_F(Startup, StartupFileIsReadIntoTheModelButNotIntoTheWindow)
{
    std::ofstream(StartupFile(), std::ios::binary) << "[Device5]\r\npresent=1\r\n[System]\r\nRemoteId=0x01020304\r\n";
    StartTool();
    ASSERT_NE(main->ConfigModel(), nullptr);
    EXPECT_EQ(main->ConfigModel()->FileName(), StartupFile());
    EXPECT_TRUE(main->ConfigModel()->ReadBool("Device5", "present", false));
    // The start-up file fills the model but not the controls.
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "");
    EXPECT_EQ(main->ComboBoxDaliDevices->count(), 0);
    EXPECT_TRUE(dialogs.boxes.empty());

    // A later save writes them together with the controller's ID.
    const std::string saved = TempPath("saved.ini");
    dialogs.fileAnswers.push_back(saved);
    main->ToolButton2Click(main);
    // The saved file keeps Device5 and writes RemoteId from the controller's ID, which is empty
    // here, instead of the file's value; each section is followed by a blank line.
    EXPECT_EQ(ReadFile(saved), "[Device5]\r\npresent=1\r\n\r\n[System]\r\nRemoteId=\r\n\r\n");
    // Nothing wrote the start-up file.
    EXPECT_EQ(ReadFile(StartupFile()), "[Device5]\r\npresent=1\r\n[System]\r\nRemoteId=0x01020304\r\n");
}

TEST_F(Startup, WithoutStartupFileTheModelIsEmpty)
{
    StartTool();
    ASSERT_NE(main->ConfigModel(), nullptr);
    EXPECT_TRUE(main->ConfigModel()->Sections().empty());
    EXPECT_TRUE(dialogs.boxes.empty());

    const std::string saved = TempPath("first.ini");
    dialogs.fileAnswers.push_back(saved);
    main->ToolButton2Click(main);
    // Even an empty model saves a System section with an empty RemoteId.
    EXPECT_EQ(ReadFile(saved), "[System]\r\nRemoteId=\r\n\r\n");
}

TEST_F(Startup, UnreadableStartupFileIsReportedAndTheModelStartsEmpty)
{
    std::ofstream(StartupFile()) << "[A]\nb=c\n";
    // Mode 0 makes the file unreadable, while the folder stays searchable so the file can still be
    // found.
    chmod(StartupFile().c_str(), 0);
    chmod(QFile::encodeName(tempDir.path()).constData(), 0755);
    // Root reads every file, so the tool starts as an unprivileged user, in a
    // child process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child drops to uid 65534 when it is root, exiting with 3 if that fails. It exits with 0
    // only when one error box names the INI file, the model is empty and the status bar shows
    // "Port closed".
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && setuid(65534) != 0) std::_Exit(3);
            StartTool();
            const bool reported = dialogs.boxes.size() == 1 && dialogs.boxes[0].icon == platform::MsgIcon::Error &&
                                  dialogs.boxes[0].text.find("wireless-config.INI") != std::string::npos;
            const bool empty = main->ConfigModel() && main->ConfigModel()->Sections().empty();
            const bool started = main->StatusBar1->PanelText(0) == "Port closed";
            std::_Exit(reported && empty && started ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Startup, ShowEventState)
{
    StartTool();
    EXPECT_EQ(main->StatusBar1->PanelText(0), "Port closed");
    EXPECT_TRUE(main->ProgressBar1->isHidden());
    ASSERT_EQ(main->ComboBoxTasteAuswahl->count(), 4);
    EXPECT_EQ(main->ComboBoxTasteAuswahl->itemText(3), "4");
    EXPECT_EQ(main->ComboBoxTasteAuswahl->currentIndex(), -1);
    EXPECT_TRUE(main->Timer1->isActive());
    EXPECT_TRUE(main->Timer2->isActive());
    // The secondary windows exist, hidden.
    EXPECT_FALSE(debug->isVisible());
    EXPECT_FALSE(about->isVisible());
    EXPECT_FALSE(changeId->isVisible());
    // The global FormMain refers to this window.
    EXPECT_EQ(FormMain, main);
}

TEST_F(Startup, CloseEndsTheProgramWithoutQuestionOrSave)
{
    StartTool();
    main->ConfigModel()->WriteString("System", "RemoteId", "0x01");
    main->Close1Click(main);
    EXPECT_TRUE(platform::Application::Instance().Terminated());
    EXPECT_FALSE(main->isVisible());
    StopTool();
    EXPECT_TRUE(dialogs.boxes.empty());
    // No start-up file exists afterwards, so Close saved nothing.
    EXPECT_EQ(access(StartupFile().c_str(), F_OK), -1);  // nothing written
}

TEST_F(Startup, ExceptionInAHandlerIsShownAndTheProgramGoesOn)
{
    StartTool();
    // Saving into a folder that does not exist raises the file-creation error.
    // The path is the file system's UTF-8, the box's text Latin-1.
    dialogs.fileAnswers.push_back(TempPath("j\xC3\xB6rg/no/such/x.ini"));
    main->SavetoFile1->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "wireless-config");
    EXPECT_EQ(dialogs.boxes[0].icon, platform::MsgIcon::Error);
    EXPECT_NE(dialogs.boxes[0].text.find("/j\xF6rg/no/such/x.ini"), std::string::npos)
        << dialogs.boxes[0].text;
    // The model carries the controller's ID and keeps the file it had.
    EXPECT_EQ(main->ConfigModel()->FileName(), StartupFile());
    EXPECT_TRUE(main->ConfigModel()->ValueExists("System", "RemoteId"));
    EXPECT_FALSE(platform::Application::Instance().Terminated());

    // The caption, the program file's name, goes the same way.
    platform::Application& app = platform::Application::Instance();
    const std::string exe = app.ExeName();
    app.SetExeName(TempPath("pr\xC3\xB6gram"));
    EXPECT_EQ(app.Title(), "pr\xF6gram");
    // The program name is put back so later tests see the original.
    app.SetExeName(exe);
}

TEST_F(Startup, DebugWindowCollectsLinesWhileHiddenAndClears)
{
    StartTool();
    debug->AddCommunicationLine("3 0x  55 00 01");
    debug->AddCommunicationLine("sending  0x 55");
    // The script lists are filled directly, to show that clearing leaves them alone.
    debug->ListBoxScript->addItem("print(1)");
    debug->ListBoxScriptDebugOut->addItem("line 1");
    EXPECT_FALSE(debug->isVisible());

    main->ToolButton9Click(main);
    EXPECT_TRUE(debug->isVisible());
    EXPECT_EQ(debug->windowTitle(), "FormDebugWindow");
    EXPECT_EQ(debug->GroupBox1->title(), "EnOceanCommunication");
    EXPECT_EQ(debug->ToolButton1->text(), "ToolButton1");
    ASSERT_EQ(debug->ListBoxEnOceanCommunication->count(), 2);
    EXPECT_EQ(debug->ListBoxEnOceanCommunication->item(0)->text(), "3 0x  55 00 01");

    // ToolButton1 clears only the communication list.
    debug->ToolButton1->click();
    EXPECT_EQ(debug->ListBoxEnOceanCommunication->count(), 0);
    EXPECT_EQ(debug->ListBoxScript->count(), 1);
    EXPECT_EQ(debug->ListBoxScriptDebugOut->count(), 1);
    debug->ToolButton1->click();  // an empty list stays empty
    EXPECT_EQ(debug->ListBoxEnOceanCommunication->count(), 0);
}

TEST_F(Startup, DebugWindowScrollsOncePerTurnAndOnlyWhileShown)
{
    StartTool();
    QListWidget* list = debug->ListBoxEnOceanCommunication;
    QScrollBar* bar = list->verticalScrollBar();
    // 300 lines are added while the window is hidden.
    for (int i = 0; i < 300; ++i)
        debug->AddCommunicationLine("line " + std::to_string(i));
    Pump(50);
    EXPECT_EQ(bar->value(), 0) << "a hidden window does not scroll";

    // Shown, it catches up with the lines added meanwhile.
    main->ToolButton9Click(main);
    // Waits until the bar has a range and sits at its bottom.
    ASSERT_TRUE(PumpUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }, 10000));

    // Lines appended within one turn of the event loop scroll once, after it.
    const int before = bar->value();
    for (int i = 0; i < 50; ++i)
        debug->AddCommunicationLine("more " + std::to_string(i));
    // Fifty lines added in one go do not move the bar yet.
    EXPECT_EQ(bar->value(), before);
    QCoreApplication::processEvents();
    // One turn of the event loop scrolls to the end.
    EXPECT_GT(bar->value(), before);
    EXPECT_EQ(bar->value(), bar->maximum());
    // The last item lies within the viewport.
    EXPECT_TRUE(list->visualItemRect(list->item(list->count() - 1)).bottom() <= list->viewport()->height());
}
