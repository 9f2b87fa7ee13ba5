// Handlers that the window wires but whose behaviour is not built yet.

#include "workbench/UnitMain.h"

void TFormMain::ToolButton6Click(QObject*) {}
void TFormMain::ResetEnOceanconfiguration1Click(QObject*) {}
void TFormMain::SpeedButton1Click(QObject*) {}
void TFormMain::SpeedButton2Click(QObject*) {}
void TFormMain::SpeedButton3Click(QObject*) {}
void TFormMain::SpeedButton4Click(QObject*) {}
void TFormMain::SpeedButton6Click(QObject*) {}
void TFormMain::ButtonLoadR58SettingsClick(QObject*) {}
void TFormMain::ComboBoxEintrag1Change(QObject*) {}
void TFormMain::ButtonSendTasterClick(QObject*) {}
void TFormMain::ButtonNextButtonKeyClick(QObject*) {}
void TFormMain::ListBoxKnownButtonsClick(QObject*) {}
void TFormMain::EditCurrentButtonIdChange(QObject*) {}
void TFormMain::ComboBoxEintrag2Change(QObject*) {}
void TFormMain::ButtonSendTimerClick(QObject*) {}
void TFormMain::ComboBoxStartupTimerEntryChange(QObject*) {}
void TFormMain::Button9Click(QObject*) {}
void TFormMain::ComboBoxSensorChange(QObject*) {}
void TFormMain::Button10Click(QObject*) {}
void TFormMain::Button11Click(QObject*) {}
void TFormMain::Button12Click(QObject*) {}
