// "Save to File" and "Load from File".

#include "Fixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>

#include <fstream>
#include <iterator>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ConfigFile : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        StartTool();
    }
    void Load(const std::string& text)
    {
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
        for (int i = 0; i < main->ComboBoxDaliDevices->count(); ++i) items << main->ComboBoxDaliDevices->itemText(i);
        return items;
    }
};

} // namespace

TEST_F(ConfigFile, DialogsCarryTheFilterAndCancelChangesNothing)
{
    main->ConfigModel()->WriteString("Device1", "present", "1");
    main->ToolButton2Click(main);  // cancelled: no answer queued
    main->ToolButton5Click(main);
    ASSERT_EQ(dialogs.fileRequests.size(), 2u);
    EXPECT_EQ(dialogs.fileRequests[0].kind, platform::FileDialogRequest::Kind::Save);
    EXPECT_EQ(dialogs.fileRequests[1].kind, platform::FileDialogRequest::Kind::Open);
    for (const auto& request : dialogs.fileRequests) {
        EXPECT_EQ(request.filter, "Configuration File|*.ini");
        EXPECT_EQ(request.defaultExt, "*.ini");
    }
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
    Load("[System]\r\nRemoteId=0x0184A23F\r\n[Device5]\r\npresent=1\r\n[Device7]\r\npresent=0\r\n"
         "[DEVICE9]\r\nPRESENT=2\r\n[Device10]\r\npresent=true\r\n[Device11]\r\npresent=\r\n");
    EXPECT_EQ(Devices(), QStringList({"x", "5", "9"}));
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "0x0184A23F");
    EXPECT_TRUE(main->ProgressBar1->isHidden());
    EXPECT_EQ(main->ProgressBar1->value(), 0);
    EXPECT_TRUE(dialogs.boxes.empty());

    // A device already listed is not listed twice.
    Load("[Device5]\r\npresent=1\r\n");
    EXPECT_EQ(Devices(), QStringList({"x", "5"}));
    // Without a System section the controller ID becomes empty.
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "");
}

TEST_F(ConfigFile, LoadLeavesTheDeviceSelectionToTheUser)
{
    // Into an empty list: nothing becomes selected.
    Load("[Device5]\r\npresent=1\r\n[Device9]\r\npresent=1\r\n");
    EXPECT_EQ(Devices(), QStringList({"5", "9"}));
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
    dialogs.fileAnswers.push_back(TempPath("typo.ini"));
    main->ToolButton5Click(main);
    EXPECT_EQ(Devices(), QStringList({"4"}));
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "0x01020304");
    EXPECT_TRUE(main->ConfigModel()->ReadBool("Device4", "present", false));
    EXPECT_EQ(main->ConfigModel()->FileName(), StartupFile());
}

TEST_F(ConfigFile, SaveThenLoadGivesTheSameModel)
{
    Load("; comment\r\nstray=line\r\n[Device3]\r\npresent=1\r\nGroup = 3\r\nSzene2=  17 \r\n\r\n"
         "[Button0]\r\nKey=1\r\nButton=0xFEFF0001\r\n");
    main->EditCurrentRemoteId->setText("0x01020304");
    const std::string saved = TempPath("saved.ini");
    Save(saved);
    const std::string text = ReadFile(saved);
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
    EXPECT_EQ(main->ConfigModel()->ToText(), ReadFile(saved));
    EXPECT_EQ(Devices(), QStringList({"3"}));
}
