#include "workbench/FormMainLongRun.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

TFormMain::LongRun::LongRun(TFormMain& form) : run_(platform::App())
{
    // The items with their titles: an accessibility tool triggers an item
    // directly, whatever its title shows.
    for (QMenu* menu : {form.Communication1, form.System1, form.EnOceanUSBinterface1, form.Help1}) {
        Disable(menu->menuAction());
        for (QAction* item : menu->actions())
            if (!item->isSeparator()) Disable(item);
    }
    // Whole panels where they hold no stop button: their controls keep their
    // own enabled state and show it again when the panel is enabled.
    Disable(form.ToolBar2);
    Disable(form.GroupBoxRemoteDevices);
    const std::pair<QGroupBox*, QToolButton*> withStop[] = {{form.GroupBoxDevice, form.SpeedButton3},
                                                            {form.GroupBoxSensor, form.SpeedButton5}};
    for (const auto& [panel, stop] : withStop) {
        for (QWidget* control : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control == stop || control == form.GroupBoxSensor) continue;
            Disable(control);
        }
    }
}

TFormMain::LongRun::~LongRun()
{
    for (const QPointer<QAction>& command : commands_)
        if (command) command->setEnabled(true);
    for (const QPointer<QWidget>& control : controls_)
        if (control) control->setEnabled(true);
}

void TFormMain::LongRun::Disable(QWidget* control)
{
    // Disabled by its own flag already (not just through its panel): left alone.
    if (control->testAttribute(Qt::WA_ForceDisabled)) return;
    control->setEnabled(false);
    controls_.emplace_back(control);
}

void TFormMain::LongRun::Disable(QAction* command)
{
    if (!command->isEnabled()) return;
    command->setEnabled(false);
    commands_.emplace_back(command);
}
