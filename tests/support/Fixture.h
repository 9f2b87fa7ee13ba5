#pragma once
// A started tool: the four windows created as the start-up function does,
// with scripted dialogs and the program file placed in a temporary folder.

#include "ScriptedDialogs.h"

#include "platform/qt/Application.h"
#include "workbench/UnitAbout.h"
#include "workbench/UnitChangeID.h"
#include "workbench/UnitDebugWindow.h"
#include "workbench/Startup.h"
#include "workbench/UnitMain.h"

#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class QComboBox;
class QWidget;

#include <functional>
#include <map>
#include <memory>
#include <string>

ScriptedDialogs& TestDialogs();

// Pumps events for about the given time.
void Pump(int milliseconds);
// Pumps events until the condition holds; false when it did not within the time.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs);

// Picks the item of a drop-down list as a user does, through its popup: the
// list's `activated` runs, also for the item already shown.
void PickItem(QComboBox* list, int index);
// Enter pressed and released in a control, with the modifiers held.
void PressEnter(QWidget* control, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// While it lives, the user's locale is German (decimal comma).
class GermanLocale {
public:
    GermanLocale();
    ~GermanLocale();
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

private:
    QLocale previous_;
};

// A window that the program makes on first use: reaching it through the
// handle makes it then, as the program's own first use would.
template <class Window>
class MadeOnFirstUse {
public:
    MadeOnFirstUse() = default;
    explicit MadeOnFirstUse(Window& (*make)()) : make_(make) {}
    Window* get() const { return make_ ? &make_() : nullptr; }
    Window* operator->() const { return get(); }
    operator Window*() const { return get(); }

private:
    Window& (*make_)() = nullptr;
};

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the windows; call after placing a start-up file, if any.
    void StartTool(bool show = true);
    void StopTool();

    // "Load from File" of a file with this text, chosen in the scripted file dialog.
    void LoadModel(const std::string& iniText);

    std::string TempPath(const std::string& name) const;
    // The texts of the boxes shown so far.
    std::vector<std::string> BoxTexts() const;
    std::string StartupFile() const { return TempPath("wireless-config.INI"); }

    // The serial ports the window sees, and the device behind each COM number:
    // none unless a test gives them, whatever this machine has.
    std::vector<platform::DeviceProperties> ports;
    std::map<int, std::string> comPaths;

    ScriptedDialogs& dialogs = TestDialogs();
    // The beeps of input ignored during a wait.
    int beeps = 0;
    QTemporaryDir tempDir;
    std::unique_ptr<ProgramWindows> windows;
    TFormMain* main = nullptr;
    TFormDebugWindow* debug = nullptr;
    MadeOnFirstUse<TFormAbout> about;
    MadeOnFirstUse<TFormChangeId> changeId;
};
