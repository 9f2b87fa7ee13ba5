// Handlers that the window wires but whose behaviour is not built yet.

#include "workbench/UnitMain.h"

// Main-window handlers for clicks, edits and key releases whose bodies are all empty, so any event
// wired to one of them changes nothing; they share no state and need no call order.
void TFormMain::ToolButton6Click(QObject*) {}
void TFormMain::ResetEnOceanconfiguration1Click(QObject*) {}
// Runs only on the user's clicks: rows that the receive decoder selects from code raise no click.
void TFormMain::ListBoxKnownRemotesClick(QObject*) {}
void TFormMain::EditCurrentRemoteIdChange(QObject*) {}
// Button4, Button5 and Button8 are disabled whenever the open/close button closes the port.
void TFormMain::Button4Click(QObject*) {}
void TFormMain::Button5Click(QObject*) {}
void TFormMain::Button8Click(QObject*) {}
void TFormMain::Button1Click(QObject*) {}
void TFormMain::Button3Click(QObject*) {}
void TFormMain::Button7Click(QObject*) {}
void TFormMain::ButtonShowCurrentGroupClick(QObject*) {}
// The search scripts also fill and trim this combo box through the script services.
void TFormMain::ComboBoxDaliDevicesClick(QObject*) {}
void TFormMain::RadioGroup1Click(QObject*) {}
void TFormMain::ComboBoxSceneClick(QObject*) {}
void TFormMain::EditSzenenWertChange(QObject*) {}
void TFormMain::EditSzenenWertKeyUp(QObject*, int&, Qt::KeyboardModifiers) {}
void TFormMain::TrackBarSceneLevelChange(QObject*) {}
void TFormMain::ButtonStoreSceneClick(QObject*) {}
void TFormMain::EditPowerOnLevelChange(QObject*) {}
void TFormMain::EditSysFailureLevelChange(QObject*) {}
void TFormMain::EditMinLevelChange(QObject*) {}
void TFormMain::EditMaxLevelChange(QObject*) {}
void TFormMain::EditPowerOnLevelKeyUp(QObject*, int&, Qt::KeyboardModifiers) {}
void TFormMain::EditSysFailureLevelKeyUp(QObject*, int&, Qt::KeyboardModifiers) {}
void TFormMain::EditMinLevelKeyUp(QObject*, int&, Qt::KeyboardModifiers) {}
void TFormMain::EditMaxLevelKeyUp(QObject*, int&, Qt::KeyboardModifiers) {}
void TFormMain::EditFadeTimeKeyUp(QObject*, int&, Qt::KeyboardModifiers) {}
void TFormMain::EditFadeRateKeyUp(QObject*, int&, Qt::KeyboardModifiers) {}
void TFormMain::Button2Click(QObject*) {}
void TFormMain::Button6Click(QObject*) {}
// The receive decoder also calls this on the stick's version answer, after setting the own ID and
// status text, so that answer leads to nothing further here.
void TFormMain::ButtonLoadR58SettingsClick(QObject*) {}
void TFormMain::ComboBoxEintrag1Change(QObject*) {}
void TFormMain::ButtonSendTasterClick(QObject*) {}
void TFormMain::ButtonNextButtonKeyClick(QObject*) {}
// Like the remotes list, selection from code raises no click here.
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
