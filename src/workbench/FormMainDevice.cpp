// The controller panel: choosing the controller, switching devices and
// groups, a device's group and scenes, the level labels and the six device
// settings.

#include "workbench/FormMainLongRun.h"
#include "workbench/UnitMain.h"

#include "workbench/core/DevicePanel.h"

#include "platform/core/TextConv.h"
#include "platform/qt/Application.h"
#include "platform/qt/Latin1.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSlider>

#include <array>
#include <optional>
#include <tuple>

using platform::App;

namespace {

int32_t TextToInt(const QLineEdit* edit, int32_t defaultValue)
{
    return platform::StrToIntDef(platform::FromQ(edit->text()), defaultValue);
}

// The short address of the chosen device, or nothing when none is chosen.
std::optional<int32_t> ChosenDevice(const QComboBox* devices, int32_t defaultValue)
{
    if (devices->currentIndex() < 0) return std::nullopt;
    return platform::StrToIntDef(platform::FromQ(devices->currentText()), defaultValue);
}

// Reads the device's groups, repairs a bad read once by taking it out of
// every group, and leaves it in its lowest group only. Gives the group kept
// (0 for none, else group + 1), or nothing when the read stays bad.
std::optional<int> ReadAndRepairGroups(TFormMain& form, int32_t a)
{
    auto read = [&] {
        const auto low = workbench::AnswerOf(form.SendDaliCommand("QGroups0_7", 0, 's', a, 0));
        const auto high = workbench::AnswerOf(form.SendDaliCommand("QGroups8_15", 0, 's', a, 0));
        return std::pair{low, high};
    };
    auto [low, high] = read();
    if (workbench::GroupReadIsBad(low, high)) {
        for (int g = 0; g < 16; ++g)
            form.SendDaliCommand("RemoveFGroup", g, 's', a, 0);
        std::tie(low, high) = read();
        if (workbench::GroupReadIsBad(low, high)) return std::nullopt;
    }
    const workbench::GroupWalk walk = workbench::WalkGroupAnswers(*low, *high);
    for (int g : walk.removals)
        form.SendDaliCommand("RemoveFGroup", g, 's', a, 0);
    return walk.currentGroup;
}

std::array<QLineEdit*, 6> SettingEdits(const TFormMain& form)
{
    return {form.EditPowerOnLevel, form.EditSysFailureLevel, form.EditMinLevel,
            form.EditMaxLevel,     form.EditFadeTime,        form.EditFadeRate};
}

// The setting's value from its edit; nothing (after a box saying so) when it
// does not fit the DTR, so that neither command goes out and nothing is recorded.
std::optional<int32_t> SettingValue(const TFormMain& form, size_t k)
{
    const workbench::DeviceSetting& setting = workbench::DeviceSettings()[k];
    const int32_t v = TextToInt(SettingEdits(form)[k], setting.editDefault);
    if (workbench::SettingInRange(v)) return v;
    App().MessageBox(workbench::SettingRangeError(setting), dali::DaliErrorCaption, platform::MsgIcon::None);
    return std::nullopt;
}

// One setting to one device: the value into the DTR, the DTR into the setting,
// and the value into the model.
void SendSetting(TFormMain& form, size_t k, int32_t a)
{
    const std::optional<int32_t> v = SettingValue(form, k);
    if (!v) return;
    const workbench::DeviceSetting& setting = workbench::DeviceSettings()[k];
    form.SendThroughDtr(*v, setting.storeCommand, 0, 's', a);
    form.ConfigModel()->WriteInteger(workbench::DeviceSection(a), setting.key, *v);
}

void SettingEnter(TFormMain& form, size_t k, int key)
{
    if (key != 13) return;
    const std::optional<int32_t> a = ChosenDevice(form.ComboBoxDaliDevices, -1);
    if (a) SendSetting(form, k, *a);
}

} // namespace

// --- the controller ---

uint32_t TFormMain::CurrentRemoteId() const
{
    return static_cast<uint32_t>(platform::StrToIntDef(platform::FromQ(EditCurrentRemoteId->text()), 0));
}

void TFormMain::ListBoxKnownRemotesClick(QObject*)
{
    const int row = ListBoxKnownRemotes->currentRow();
    if (row < 0) return;
    EditCurrentRemoteId->setText(ListBoxKnownRemotes->item(row)->text());
    Config->WriteString("System", "RemoteId", platform::FromQ(EditCurrentRemoteId->text()));
}

void TFormMain::EditCurrentRemoteIdChange(QObject*)
{
    // Only emptiness counts: a text that names no controller still shows the
    // panel, and the senders then say "no Remote selected". The panel's own
    // flag decides, so this works while the window itself is not shown.
    if (!EditCurrentRemoteId->text().isEmpty()) {
        if (!GroupBoxDevice->isHidden()) return;
        GroupBoxDevice->setVisible(true);
        for (QPushButton* b : {Button4, Button5, Button8})
            b->setEnabled(true);
        EditPowerOnLevelChange(this);
        EditSysFailureLevelChange(this);
        EditMinLevelChange(this);
        EditMaxLevelChange(this);
    } else {
        if (GroupBoxDevice->isHidden()) return;
        GroupBoxDevice->setVisible(false);
        for (QPushButton* b : {Button4, Button5, Button8})
            b->setEnabled(false);
    }
}

// --- switching ---

void TFormMain::Button1Click(QObject*)
{
    if (const auto a = ChosenDevice(ComboBoxDaliDevices, -1)) SendDaliCommand("Off", 0, 's', *a, 0);
}

void TFormMain::Button3Click(QObject*)
{
    if (const auto a = ChosenDevice(ComboBoxDaliDevices, -1))
        SendDaliCommand("RecallMaxLevel", 0, 's', *a, 0);
}

void TFormMain::Button7Click(QObject*)
{
    if (const auto a = ChosenDevice(ComboBoxDaliDevices, -1))
        SendDaliCommand("RecallMinLevel", 0, 's', *a, 0);
}

void TFormMain::Button4Click(QObject*)
{
    SendDaliCommand("Off", 0, 'b', 0, 0);
}

void TFormMain::Button5Click(QObject*)
{
    SendDaliCommand("RecallMaxLevel", 0, 'b', 0, 0);
}

void TFormMain::Button8Click(QObject*)
{
    SendDaliCommand("RecallMinLevel", 0, 'b', 0, 0);
}

void TFormMain::ButtonShowCurrentGroupClick(QObject*)
{
    // What the user picks while these commands wait acts after this handler,
    // so the group and the device are those shown when it was clicked.
    const int g = ComboBoxGroup->currentIndex() - 1;
    SendDaliCommand("Off", 0, 'b', 0, 0);
    if (g >= 0) SendDaliCommand("DAPC", 150, 'g', g, 0);
    // No device chosen: the command layer refuses the missing address.
    const int32_t a = ChosenDevice(ComboBoxDaliDevices, -1).value_or(-1);
    SendDaliCommand("RecallMaxLevel", 0, 's', a, 0);
}

// --- device, group and scene choices ---

namespace {

// The choices that query the device. The user can pick faster than the bus
// answers; like all input during a wait, a pick made during another's wait is
// ignored, so that no choice takes another's answers.

void ChooseDevice(TFormMain& form)
{
    const std::optional<int32_t> a = ChosenDevice(form.ComboBoxDaliDevices, -1);
    if (!a) return;
    form.ComboBoxScene->setCurrentIndex(-1);
    if (*a < 0) {
        form.ComboBoxGroup->setCurrentIndex(-1);
        return;
    }
    const std::optional<int> group = ReadAndRepairGroups(form, *a);
    if (!group) {
        // The device's group is unknown: showing the previous device's group
        // would let "Show current group" light the wrong one.
        form.ComboBoxGroup->setCurrentIndex(-1);
        App().ShowMessage("error doppelte Group");
        return;
    }
    form.ComboBoxGroup->setCurrentIndex(*group);

    const std::string section = workbench::DeviceSection(*a);
    const auto edits = SettingEdits(form);
    for (size_t k = 0; k < edits.size(); ++k) {
        const workbench::DeviceSetting& setting = workbench::DeviceSettings()[k];
        edits[k]->setText(platform::ToQ(
            platform::IntToStr(form.ConfigModel()->ReadInteger(section, setting.key, setting.modelDefault))));
    }
    // Also where a text did not change.
    form.EditPowerOnLevelChange(&form);
    form.EditSysFailureLevelChange(&form);
    form.EditMinLevelChange(&form);
    form.EditMaxLevelChange(&form);
}

void ChooseGroup(TFormMain& form)
{
    const int n = form.ComboBoxGroup->currentIndex();
    const std::optional<int32_t> a = ChosenDevice(form.ComboBoxDaliDevices, 0);
    if (!a || n == -1) return;
    const std::optional<int> current = ReadAndRepairGroups(form, *a);
    if (!current) {
        // The device was not moved: the pick would name a group it is not in.
        form.ComboBoxGroup->setCurrentIndex(-1);
        App().ShowMessage("error");
        return;
    }
    if (*current != n) {
        // Out of the old group first, so the device is never in two.
        if (*current > 0) form.SendDaliCommand("RemoveFGroup", *current - 1, 's', *a, 0);
        if (n > 0) form.SendDaliCommand("AddTGroup", n - 1, 's', *a, 0);
    }
    form.ConfigModel()->WriteInteger(workbench::DeviceSection(*a), "Group", n);
}

// The chosen device (default -1) and scene, when both are chosen.
std::optional<std::pair<int32_t, int>> ChosenDeviceAndScene(const TFormMain& form)
{
    const std::optional<int32_t> a = ChosenDevice(form.ComboBoxDaliDevices, -1);
    const int s = form.ComboBoxScene->currentIndex();
    if (!a || *a < 0 || s < 0) return std::nullopt;
    return std::pair{*a, s};
}

void ChooseScene(TFormMain& form)
{
    const auto chosen = ChosenDeviceAndScene(form);
    if (!chosen) return;
    const auto [a, s] = *chosen;
    const std::optional<uint8_t> level =
        workbench::AnswerOf(form.SendDaliCommand("QSceneLevel", s, 's', a, 0));
    if (!level) {
        form.EditSzenenWert->setText(QStringLiteral("error"));
        return;
    }
    form.EditSzenenWert->setText(QString::number(*level));
    form.SendDaliCommand("GoToScene", s, 'b', 0, 0);
    form.ConfigModel()->WriteInteger(workbench::DeviceSection(a), workbench::SceneKey(s), *level);
}

} // namespace

void TFormMain::ComboBoxDaliDevicesClick(QObject*)
{
    ChooseDevice(*this);
}

void TFormMain::RadioGroup1Click(QObject*)
{
    ChooseGroup(*this);
}

void TFormMain::ComboBoxSceneClick(QObject*)
{
    ChooseScene(*this);
}

void TFormMain::ButtonStoreSceneClick(QObject*)
{
    const auto chosen = ChosenDeviceAndScene(*this);
    if (!chosen) return;
    const auto [a, s] = *chosen;
    const int32_t level = TextToInt(EditSzenenWert, 255);
    // The model first, whatever the commands' fate.
    Config->WriteInteger(workbench::DeviceSection(a), workbench::SceneKey(s),
                         workbench::SceneLevelForModel(level));
    if (workbench::SceneLevelIsStored(level)) {
        SendThroughDtr(level, "StDTRScene", s, 's', a);
    } else {
        SendDaliCommand("RemFScene", s, 's', a, 0);
    }
    SendDaliCommand("GoToScene", s, 'b', 0, 0);
}

void TFormMain::EditSzenenWertKeyUp(QObject*, int& Key, Qt::KeyboardModifiers)
{
    if (Key == 13) ButtonStoreSceneClick(this);
}

void TFormMain::EditSzenenWertChange(QObject*)
{
    const int32_t v = TextToInt(EditSzenenWert, -1);
    LabelSceneValuePercent->setText(LevelToPercentText(v));
    // The bar holds 0..255 only; a text outside stays as it is rather than
    // being replaced by the bar's clamped end.
    if (v >= TrackBarSceneLevel->minimum() && v <= TrackBarSceneLevel->maximum() &&
        TrackBarSceneLevel->value() != v)
        TrackBarSceneLevel->setValue(v);
}

void TFormMain::TrackBarSceneLevelChange(QObject*)
{
    const int32_t v = TextToInt(EditSzenenWert, -1);
    if (TrackBarSceneLevel->value() != v)
        EditSzenenWert->setText(QString::number(TrackBarSceneLevel->value()));
}

// --- level labels ---

QString TFormMain::LevelToPercentText(int level) const
{
    // The separator may lie outside Latin-1; the rest of the text is ASCII.
    return QString::fromUtf8(
        workbench::LevelToPercentText(level, QLocale().decimalPoint().toUtf8().toStdString()));
}

void TFormMain::EditPowerOnLevelChange(QObject*)
{
    LabelPowerOnLevel->setText(LevelToPercentText(TextToInt(EditPowerOnLevel, -1)));
}

void TFormMain::EditSysFailureLevelChange(QObject*)
{
    LabelSysFailureLevel->setText(LevelToPercentText(TextToInt(EditSysFailureLevel, -1)));
}

void TFormMain::EditMinLevelChange(QObject*)
{
    LabelMinLevel->setText(LevelToPercentText(TextToInt(EditMinLevel, -1)));
}

void TFormMain::EditMaxLevelChange(QObject*)
{
    LabelMaxLevel->setText(LevelToPercentText(TextToInt(EditMaxLevel, -1)));
}

// --- device settings ---

void TFormMain::EditPowerOnLevelKeyUp(QObject*, int& Key, Qt::KeyboardModifiers)
{
    SettingEnter(*this, 0, Key);
}

void TFormMain::EditSysFailureLevelKeyUp(QObject*, int& Key, Qt::KeyboardModifiers)
{
    SettingEnter(*this, 1, Key);
}

void TFormMain::EditMinLevelKeyUp(QObject*, int& Key, Qt::KeyboardModifiers)
{
    SettingEnter(*this, 2, Key);
}

void TFormMain::EditMaxLevelKeyUp(QObject*, int& Key, Qt::KeyboardModifiers)
{
    SettingEnter(*this, 3, Key);
}

void TFormMain::EditFadeTimeKeyUp(QObject*, int& Key, Qt::KeyboardModifiers)
{
    SettingEnter(*this, 4, Key);
}

void TFormMain::EditFadeRateKeyUp(QObject*, int& Key, Qt::KeyboardModifiers)
{
    SettingEnter(*this, 5, Key);
}

void TFormMain::Button2Click(QObject*)
{
    const std::optional<int32_t> a = ChosenDevice(ComboBoxDaliDevices, -1);
    if (!a) {
        App().ShowMessage("No device slected");
        return;
    }
    for (size_t k = 0; k < workbench::DeviceSettings().size(); ++k)
        SendSetting(*this, k, *a);
}

void TFormMain::Button6Click(QObject*)
{
    const LongRun longRun(*this);
    const auto& settings = workbench::DeviceSettings();
    std::array<std::optional<int32_t>, 6> sent;
    for (size_t k = 0; k < settings.size(); ++k) {
        sent[k] = SettingValue(*this, k);
        if (!sent[k]) continue;
        SendThroughDtr(*sent[k], settings[k].storeCommand, 0, 'b', 0);
    }
    // The values the devices got, not what the edits hold by now.
    for (int32_t a = 0; a < 64; ++a)
        for (size_t k = 0; k < settings.size(); ++k)
            if (sent[k]) Config->WriteInteger(workbench::DeviceSection(a), settings[k].key, *sent[k]);
}
