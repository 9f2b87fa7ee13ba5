// A whole commissioning, driven through the window as an installer does it:
// new devices found and addressed, grouped, given scenes and settings, a
// push-button bound, the installation saved; then, after a restart, the file
// written into an installation that has lost everything but its addresses.

#include "SimFixture.h"

#include "sim/Controller.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <sstream>

namespace {

using platform::MsgResult;

// What commissioning gives a device and the transfer must give back.
struct Commissioned {
    uint16_t groups = 0;
    std::array<uint8_t, 16> scenes{};
    std::array<int, 6> settings{}; // power-on, system failure, min, max, fade time, fade rate
    bool operator==(const Commissioned&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Commissioned& c)
{
    out << "groups " << std::hex << c.groups << std::dec << " scenes";
    for (int level : c.scenes)
        out << ' ' << level;
    out << " settings";
    for (int v : c.settings)
        out << ' ' << v;
    return out;
}

Commissioned Of(const sim::DaliUnit& u)
{
    return {u.groups,
            u.scenes,
            {u.powerOnLevel, u.systemFailureLevel, u.minLevel, u.maxLevel, u.fadeTime, u.fadeRate}};
}

const char* const SettingKeys[6] = {"PowerOnLevel", "Sysfailure", "MinLevel",
                                    "MaxLevel",     "FadeTime",   "FadeRate"};

// A device as the saved model describes it; keys the model lacks leave the
// reset state (no group, no scene).
Commissioned FromModel(const platform::IniDocument& model, int a)
{
    const std::string section = "Device" + std::to_string(a);
    Commissioned c;
    c.scenes.fill(sim::kNotInScene);
    if (model.ValueExists(section, "Group")) {
        const int n = model.ReadInteger(section, "Group", -1);
        c.groups = n > 0 ? uint16_t(1u << (n - 1)) : 0;
    }
    for (int s = 0; s < 16; ++s) {
        const std::string key = "Szene" + std::to_string(s);
        if (model.ValueExists(section, key)) c.scenes[s] = uint8_t(model.ReadInteger(section, key, -1));
    }
    for (int k = 0; k < 6; ++k) {
        EXPECT_TRUE(model.ValueExists(section, SettingKeys[k])) << section << ' ' << SettingKeys[k];
        c.settings[k] = model.ReadInteger(section, SettingKeys[k], -1);
    }
    return c;
}

class CommissioningStory : public SimTest {
  protected:
    static constexpr uint32_t ButtonId = 0x0019A2B3;
    static constexpr int Devices = 4;

    template <class F> decltype(auto) WithController(F&& f)
    {
        return installation.With([&](sim::Model& model) { return f(*model.FindController(ControllerId)); });
    }

    std::array<Commissioned, Devices> GearState()
    {
        return WithController([](sim::Controller& controller) {
            std::array<Commissioned, Devices> state;
            for (int a = 0; a < Devices; ++a) {
                const auto units = controller.bus.GearAt(uint8_t(a));
                EXPECT_EQ(units.size(), 1u) << a;
                if (!units.empty()) state[a] = Of(*units.front());
            }
            return state;
        });
    }

    // Replaces the edit's text as the user does: select all, type.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    static void ClickRow(QListWidget* list, int row)
    {
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    static void Pick(QComboBox* list, const char* text)
    {
        const int index = list->findText(QString::fromLatin1(text));
        ASSERT_GE(index, 0) << text;
        PickItem(list, index);
    }

    // The program closed and started again: a new set of windows, nothing
    // carried over but the files.
    void Restart()
    {
        main->close();
        StopTool();
        platform::Application::Instance().ResetTerminated();
        AnswerBuffer = {};
        AnswerReceived = 0;
        SendCounter = 0;
        dialogs.Reset();
    }
};

TEST_F(CommissioningStory, CommissionSaveThenWriteTheFileIntoAResetInstallationSlow)
{
    // Four new devices without addresses; their random addresses give them
    // the short addresses 2, 0, 3, 1.
    installation.With([](sim::Model& model) {
        auto& bus = model.FindController(ControllerId)->bus;
        for (uint32_t r : {0x300000u, 0x100000u, 0x400000u, 0x200000u}) {
            sim::DaliUnit& u = bus.AddGear();
            u.nextRandom = {r};
            u.groups = 0x0101; // left over from an earlier life
        }
    });

    // --- the port, the announced controller ---
    ASSERT_NO_FATAL_FAILURE(StartAndConnect());
    installation.Announce(ControllerId);
    ASSERT_TRUE(PumpUntil([&] { return main->ListBoxKnownRemotes->count() == 1; }, 3000));
    ClickRow(main->ListBoxKnownRemotes, 0);
    ASSERT_EQ(main->EditCurrentRemoteId->text(), "0x01A2B3C4");
    ASSERT_FALSE(main->GroupBoxDevice->isHidden());

    // --- search new devices, addresses reset first ---
    dialogs.answers = {MsgResult::Yes};
    main->SpeedButton2->click();
    ASSERT_EQ(main->ComboBoxDaliDevices->count(), Devices);
    WithController([](sim::Controller& controller) {
        const uint8_t expected[Devices] = {2, 0, 3, 1};
        for (int i = 0; i < Devices; ++i)
            EXPECT_EQ(controller.bus.gear[i].shortAddress, expected[i]) << i;
    });

    // --- groups and scenes, device by device ---
    struct DeviceChoice {
        const char* device;
        int group; // item of the group list; -1 leaves the group alone
        std::vector<std::pair<int, const char*>> scenes;
    };
    const DeviceChoice choices[] = {
        {"0", 1, {{0, "100"}, {3, "0"}}},
        {"1", 3, {{0, "180"}}},
        {"2", 3, {}},
        {"3", -1, {{15, "254"}}},
    };
    for (const DeviceChoice& c : choices) {
        SCOPED_TRACE(c.device);
        ASSERT_NO_FATAL_FAILURE(Pick(main->ComboBoxDaliDevices, c.device));
        if (c.group >= 0) PickItem(main->ComboBoxGroup, c.group);
        for (const auto& [scene, level] : c.scenes) {
            PickItem(main->ComboBoxScene, scene);
            Type(main->EditSzenenWert, QLatin1String(level));
            PressEnter(main->EditSzenenWert);
        }
    }

    // --- "Set all for complete system", then one device of its own ---
    const char* systemValues[6] = {"200", "180", "10", "240", "3", "9"};
    QLineEdit* settingEdits[6] = {main->EditPowerOnLevel, main->EditSysFailureLevel, main->EditMinLevel,
                                  main->EditMaxLevel,     main->EditFadeTime,        main->EditFadeRate};
    for (int k = 0; k < 6; ++k)
        Type(settingEdits[k], QLatin1String(systemValues[k]));
    main->Button6->click();
    ASSERT_NO_FATAL_FAILURE(Pick(main->ComboBoxDaliDevices, "1"));
    Type(main->EditMaxLevel, "220");
    PressEnter(main->EditMaxLevel);

    // --- a push-button: key 1 recalls group 1 at max, key 2 switches device 2 off ---
    installation.InjectButton(ButtonId, 0x30, 60);
    ASSERT_TRUE(PumpUntil([&] { return main->ListBoxKnownButtons->count() == 1; }, 3000));
    ClickRow(main->ListBoxKnownButtons, 0);
    ASSERT_EQ(main->EditCurrentButtonId->text(), "0x0019A2B3");
    PickItem(main->ComboBoxEintrag1, 0);
    PickItem(main->ComboBoxTasteAuswahl, 0);
    ASSERT_NO_FATAL_FAILURE(Pick(main->ComboBoxAddr, "Grp 1"));
    ASSERT_NO_FATAL_FAILURE(Pick(main->ComboBoxCmd, "Recall Max Level"));
    main->ButtonSendTaster->click();
    main->ButtonNextButtonKey->click();
    ASSERT_NO_FATAL_FAILURE(Pick(main->ComboBoxAddr, "Short 3"));
    ASSERT_NO_FATAL_FAILURE(Pick(main->ComboBoxCmd, "Off"));
    main->ButtonSendTaster->click();
    ASSERT_TRUE(installation.WaitUntil(
        [](sim::Model& model) { return model.FindController(ControllerId)->configMessages.size() >= 2; },
        3000));

    // The installation as commissioned, which the file must bring back.
    const std::array<Commissioned, Devices> commissioned = GearState();
    const auto commissionedButtons = WithController([](sim::Controller& c) { return c.buttonEntries; });
    EXPECT_EQ(commissioned[0].groups, 0x0001);
    EXPECT_EQ(commissioned[1].groups, 0x0004);
    EXPECT_EQ(commissioned[0].scenes[3], 0);
    EXPECT_EQ(commissioned[1].settings, (std::array<int, 6>{200, 180, 10, 220, 3, 9}));
    EXPECT_EQ(commissioned[3].settings, (std::array<int, 6>{200, 180, 10, 240, 3, 9}));
    EXPECT_EQ(commissionedButtons[0], (sim::ButtonEntry{0, ButtonId, 0x81, 0x05}));
    EXPECT_EQ(commissionedButtons[1], (sim::ButtonEntry{1, ButtonId, 0x05, 0x00}));

    // --- save ---
    const std::string file = TempPath("installation.ini");
    dialogs.fileAnswers.push_back(file);
    main->SavetoFile1->trigger();
    ASSERT_TRUE(dialogs.fileAnswers.empty());
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"Do you want to reset all DALI Addresses (faster and recommended) ?"});
    std::stringstream saved;
    saved << std::ifstream(file, std::ios::binary).rdbuf();
    const std::string savedText = saved.str();
    ASSERT_EQ(savedText, main->ConfigModel()->ToText());

    // --- a restart against an installation that kept only its addresses ---
    Restart();
    installation.With([](sim::Model& model) {
        sim::Controller& controller = *model.FindController(ControllerId);
        controller.bus.ResetGear();
        controller.buttonEntries = {};
        controller.timerEntries = {};
        controller.startupTimers = {};
        controller.sensorEntries = {};
        controller.configMessages.clear();
        controller.configTimes.clear();
    });
    const std::array<Commissioned, Devices> reset = GearState();
    for (int a = 0; a < Devices; ++a)
        ASSERT_NE(reset[a], commissioned[a]) << a;

    // The port first, so the entry lists are there when the file is written.
    ASSERT_NO_FATAL_FAILURE(StartAndConnect());
    ASSERT_TRUE(PumpUntil([&] { return main->ComboBoxEintrag1->count() == 20; }, 3000));
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "");
    dialogs.fileAnswers.push_back(file);
    main->LoadfromFile1->trigger();
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "0x01A2B3C4");
    main->WriteConfigurationtodevices1->trigger();
    ASSERT_TRUE(installation.WaitUntil(
        [](sim::Model& model) { return model.FindController(ControllerId)->configMessages.size() >= 2; },
        3000));
    Pump(100);

    // --- the installation matches the model ---
    EXPECT_TRUE(dialogs.boxes.empty()) << BoxTexts().front();
    EXPECT_EQ(main->ConfigModel()->ToText(), savedText);
    EXPECT_TRUE(main->ProgressBar1->isHidden());
    QStringList devices;
    for (int i = 0; i < main->ComboBoxDaliDevices->count(); ++i)
        devices << main->ComboBoxDaliDevices->itemText(i);
    EXPECT_EQ(devices, QStringList({"0", "1", "2", "3"}));

    const platform::IniDocument model(file);
    EXPECT_EQ(model.ReadString("System", "RemoteId", ""), "0x01A2B3C4");
    const std::array<Commissioned, Devices> written = GearState();
    for (int a = 0; a < Devices; ++a) {
        SCOPED_TRACE(a);
        EXPECT_TRUE(model.ReadBool("Device" + std::to_string(a), "present", false));
        EXPECT_EQ(written[a], FromModel(model, a));
        EXPECT_EQ(written[a], commissioned[a]);
    }
    EXPECT_FALSE(model.ReadBool("Device4", "present", true));

    const sim::Controller controller = WithController([](sim::Controller& c) { return c; });
    EXPECT_EQ(controller.configMessages.size(), 2u);
    for (int e = 0; e < sim::kButtonEntries; ++e) {
        const std::string section = "Button" + std::to_string(e);
        if (!model.SectionExists(section)) {
            EXPECT_FALSE(controller.buttonEntries[e]) << e;
            continue;
        }
        ASSERT_TRUE(controller.buttonEntries[e]) << e;
        EXPECT_EQ(controller.buttonEntries[e]->key, model.ReadInteger(section, "Key", -1)) << e;
        EXPECT_EQ(controller.buttonEntries[e]->buttonId,
                  uint32_t(std::stoul(model.ReadString(section, "Button", ""), nullptr, 16)))
            << e;
        EXPECT_EQ(controller.buttonEntries[e], commissionedButtons[e]) << e;
    }
    EXPECT_EQ(model.ReadInteger("Button0", "DaliAddr", -1), 1);  // "Grp 1"
    EXPECT_EQ(model.ReadInteger("Button1", "DaliAddr", -1), 19); // "Short 3"
    EXPECT_TRUE(controller.rejected.empty());
}

} // namespace
