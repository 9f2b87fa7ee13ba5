#pragma once
// The benchmarks' main window on a simulated installation: the stick listed as
// COM42 on the installation's pseudo-terminal, the port opened as the tool
// button does, and the controller given.

#include "link/PortScan.h"
#include "sim/Installation.h"
#include "workbench/UnitMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <cstdio>
#include <string>
#include <vector>

// Starts the simulated installation on its pseudo-terminal; false, with the
// reason printed, when there is none.
inline bool StartInstallation(sim::Installation& installation)
{
    // The floor of the waits (WaitFloor.h) has the first poll after a write
    // read the stick's acknowledgement alone, as a real radio's delay keeps
    // the answer behind it; at the simulated 0 ms the answer would come with
    // it. So each packet waits until the program has read the one before.
    installation.With([](sim::Model& model) { model.faults.pacedByReads = true; });
    if (installation.Start()) return true;
    std::printf("no pseudo-terminal: %s\n", installation.Error().c_str());
    return false;
}

// False, with the reason printed, when the simulated stick did not answer.
inline bool ConnectToSimulatedStick(TFormMain& main, sim::Installation& installation,
                                    const char* controllerId)
{
    main.EnumeratePorts = [] {
        platform::DeviceProperties stick;
        stick.hardwareId = std::string(enocean::StickHardwareId);
        stick.friendlyName = "USB Serial Port (COM42)";
        return std::vector<platform::DeviceProperties>{stick};
    };
    main.ComDevicePath = [&installation](int) { return installation.PortPath(); };
    main.show();
    main.ToolButton1Click(&main);
    QElapsedTimer wait;
    wait.start();
    while (main.OwnId() == 0 && wait.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (main.OwnId() == 0) {
        std::printf("the simulated stick did not answer\n");
        return false;
    }
    main.EditCurrentRemoteId->setText(QString::fromLatin1(controllerId));
    return true;
}
