#pragma once
// The window during a long run: its commands disabled, all but the search's
// stop buttons and Programm > Close, and the busy cursor shown.

#include "workbench/UnitMain.h"

#include "platform/qt/Application.h"

#include <QPointer>

#include <vector>

class TFormMain::LongRun {
  public:
    explicit LongRun(TFormMain& form);
    ~LongRun();
    LongRun(const LongRun&) = delete;
    LongRun& operator=(const LongRun&) = delete;

  private:
    void Disable(QWidget* control);
    void Disable(QAction* command);

    platform::Application::LongRun run_;
    // What this run disabled, and only that, is enabled again at its end:
    // a control the window's own rules had disabled stays so.
    std::vector<QPointer<QWidget>> controls_;
    std::vector<QPointer<QAction>> commands_;
};
