// The sensor panel: pick a sensor, send its configuration, switch the
// sensors' indicators.

#include "workbench/EntryControls.h"
#include "workbench/UnitMain.h"

#include "platform/core/TextConv.h"
#include "platform/qt/Application.h"
#include "platform/qt/ListControls.h"
#include "workbench/core/ControllerEntries.h"

#include <QComboBox>

using platform::App;
using platform::SelectItem;
using workbench::entries::ChosenText;
using workbench::entries::FirstUnchosen;
using workbench::entries::NoAddress;
using workbench::entries::NoCommand;
using workbench::entries::NoTime;
using workbench::entries::SendConfigMessage;

namespace {

// The chosen sensor's short address; 0 with none chosen.
int SensorAddress(const QComboBox* sensors)
{
    return platform::StrToIntDef(ChosenText(sensors), 0);
}

} // namespace

void TFormMain::ComboBoxSensorChange(QObject*)
{
    // Taken before the commands.
    const int address = SensorAddress(ComboBoxSensor);
    // Only the picked sensor's indicator stays lit.
    SendDaliCommand("COff", 0, 'b', 0, 0);
    if (address >= 0) SendDaliCommand("CRecallMaxLevel", 0, 's', address, 0);

    const std::string section = workbench::NumberedSection("Sensor", address);
    SelectItem(ComboBoxZeitSensor, Config->ReadInteger(section, "Time", 0));
    SelectItem(ComboBoxActionOnMovement, Config->ReadInteger(section, "Action1", 0));
    SelectItem(ComboBoxActionAfterMovementTime, Config->ReadInteger(section, "Action2", 0));
    SelectItem(ComboBoxMovementAddr, Config->ReadInteger(section, "Addr", 0));
}

void TFormMain::Button10Click(QObject*)
{
    // Every input is taken before the broadcast, so that what is sent is
    // what the lists showed when the user clicked.
    const int slot = ComboBoxSensor->currentIndex();
    const int address = SensorAddress(ComboBoxSensor);
    const int time = ComboBoxZeitSensor->currentIndex();
    const int onMovement = ComboBoxActionOnMovement->currentIndex();
    const int afterTime = ComboBoxActionAfterMovementTime->currentIndex();
    const int target = ComboBoxMovementAddr->currentIndex();
    const std::string addressText = ChosenText(ComboBoxMovementAddr);
    const std::string onMovementText = ChosenText(ComboBoxActionOnMovement);
    const std::string afterTimeText = ChosenText(ComboBoxActionAfterMovementTime);
    // Without a choice the message would name slot 0xFF, a hold time the list
    // does not offer or short address 0, and the model would record -1.
    if (const char* missing = FirstUnchosen({{ComboBoxSensor, "No sensor selected"},
                                             {ComboBoxZeitSensor, NoTime},
                                             {ComboBoxActionOnMovement, NoCommand},
                                             {ComboBoxActionAfterMovementTime, NoCommand},
                                             {ComboBoxMovementAddr, NoAddress}})) {
        App().ShowMessage(missing);
        return;
    }
    SendDaliCommand("COff", 0, 'b', 0, 0);

    uint8_t movementAddress = 0;
    uint8_t movementCommand = 0;
    uint8_t afterTimeAddress = 0;
    uint8_t afterTimeCommand = 0;
    DaliFrameFromText(movementAddress, movementCommand, addressText, onMovementText);
    DaliFrameFromText(afterTimeAddress, afterTimeCommand, addressText, afterTimeText);
    SendConfigMessage(*this, workbench::SensorConfigMessage(slot, time, movementAddress, movementCommand,
                                                            afterTimeAddress, afterTimeCommand));

    const std::string section = workbench::NumberedSection("Sensor", address);
    Config->WriteInteger(section, "Time", time);
    Config->WriteInteger(section, "Action1", onMovement);
    Config->WriteInteger(section, "Action2", afterTime);
    Config->WriteInteger(section, "Addr", target);
}

void TFormMain::Button11Click(QObject*)
{
    SendDaliCommand("COff", 0, 'b', 0, 0);
}

void TFormMain::Button12Click(QObject*)
{
    SendDaliCommand("CRecallMaxLevel", 0, 'b', 0, 0);
}
