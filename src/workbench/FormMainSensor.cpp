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
    // Taken before the commands, whose waits let the user pick again.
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
    // Without a sensor the message would name slot 0xFF and the settings
    // would land on sensor 0.
    // Taken before the broadcast, whose wait may let a search empty the list.
    const int slot = ComboBoxSensor->currentIndex();
    const int address = SensorAddress(ComboBoxSensor);
    if (slot < 0) {
        App().ShowMessage("No sensor selected");
        return;
    }
    SendDaliCommand("COff", 0, 'b', 0, 0);

    const std::string addressText = ChosenText(ComboBoxMovementAddr);
    uint8_t movementAddress = 0;
    uint8_t movementCommand = 0;
    uint8_t afterTimeAddress = 0;
    uint8_t afterTimeCommand = 0;
    DaliFrameFromText(movementAddress, movementCommand, addressText, ChosenText(ComboBoxActionOnMovement));
    DaliFrameFromText(afterTimeAddress, afterTimeCommand, addressText,
                      ChosenText(ComboBoxActionAfterMovementTime));
    SendConfigMessage(*this, workbench::SensorConfigMessage(
                                 slot, ComboBoxZeitSensor->currentIndex(),
                                 movementAddress, movementCommand, afterTimeAddress, afterTimeCommand));

    const std::string section = workbench::NumberedSection("Sensor", address);
    Config->WriteInteger(section, "Time", ComboBoxZeitSensor->currentIndex());
    Config->WriteInteger(section, "Action1", ComboBoxActionOnMovement->currentIndex());
    Config->WriteInteger(section, "Action2", ComboBoxActionAfterMovementTime->currentIndex());
    Config->WriteInteger(section, "Addr", ComboBoxMovementAddr->currentIndex());
}

void TFormMain::Button11Click(QObject*)
{
    SendDaliCommand("COff", 0, 'b', 0, 0);
}

void TFormMain::Button12Click(QObject*)
{
    SendDaliCommand("CRecallMaxLevel", 0, 'b', 0, 0);
}
