// Handlers that the window wires but whose behaviour is not built yet.

#include "workbench/UnitMain.h"

void TFormMain::SpeedButton1Click(QObject*) {}
void TFormMain::SpeedButton2Click(QObject*) {}
void TFormMain::SpeedButton3Click(QObject*) {}
void TFormMain::SpeedButton4Click(QObject*) {}
void TFormMain::SpeedButton6Click(QObject*) {}
