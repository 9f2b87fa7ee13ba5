#pragma once
// The script host run in-process against a simulated controller and its DALI bus: frames built
// with the real catalogue, answers judged as the command layer judges them, Sleep on a virtual
// clock. Commissioning 66 devices takes well under a second this way.

#include "dali/DaliCatalogue.h"
#include "platform/core/IniDocument.h"
#include "script/LuaHost.h"
#include "sim/Controller.h"

#include <functional>
#include <string>
#include <vector>

// The box of the failed write when the stick is pulled.
inline constexpr const char* kStickPulledText = "failed with error 5: Input/output error\n";

class ScriptHarness : public script::ScriptServices {
  public:
    // The bus draws its random addresses from the seed.
    explicit ScriptHarness(uint32_t seed = 1);

    // Runs a packed script (1001 to 1004) or a text to its end, as the runner does: load, run,
    // report the error.
    void RunResource(int id);
    void RunText(const std::string& text);

    // The DALI commands the controller took, as catalogue names ("QControlGear s 5").
    std::vector<std::string> Commands() const;
    // Log lines that contain the text.
    int LogLinesWith(const std::string& text) const;
    std::string Present(const char* prefix, int address) const;

    // --- the installation ---
    sim::Controller controller;
    sim::DaliBus& bus = controller.bus;
    bool silent = false;     // the controller never answers
    bool portClosed = false; // nothing is sent
    // The stick is pulled while the SendDali call with this number (from 1) is sent: the failed
    // write shows its box and closes the port.
    int stickPulledAtCall = 0;

    // --- what the window would show ---
    platform::IniDocument model;
    std::vector<std::string> devices;
    std::vector<std::string> sensors;
    std::vector<std::string> log;
    std::vector<int> logLevels; // beside log
    std::vector<std::string> boxes;
    std::vector<int> progress;
    int lastLine = -1;
    std::vector<script::LocalValue> lastLocals;

    // --- the run ---
    bool breakRequested = false;
    bool terminating = false;
    std::function<void()> onPump; // runs on every message pump
    double commandMs = 20;        // virtual time per DALI command
    double clockMs = 0;           // the virtual clock
    double sleepMs = 0;           // total of Sleep's slices
    std::vector<int> slices;      // every slice Sleep waited
    int pumps = 0;
    int sendDaliCalls = 0;
    // Calls outside what the catalogue allows: unknown name, data above DMax, address off range.
    std::vector<std::string> badCalls;

    dali::DaliCMDList catalogue;
    script::LuaHost host{*this};

    // --- services ---
    script::DaliAnswer SendDali(const std::string& cmd, int32_t data, char mode, int32_t addr) override;
    void ShowMessage(const std::string& text) override { boxes.push_back(text); }
    void AddLogLine(int level, const std::string& text) override
    {
        log.push_back(text);
        logLevels.push_back(level);
    }
    void SleepSlice(int ms) override;
    void ProcessMessages() override;
    bool BreakRequested() override { return breakRequested; }
    bool Terminating() override { return terminating; }
    platform::IniDocument* Model() override { return &model; }
    int FindItem(script::ItemList list, const std::string& text) override;
    void AppendItem(script::ItemList list, const std::string& text) override { List(list).push_back(text); }
    void DeleteItem(script::ItemList list, int index) override;
    void ShowProgress(int position) override { progress.push_back(position); }
    void ShowLine(int index, const std::vector<script::LocalValue>& locals) override;

  private:
    std::vector<std::string>& List(script::ItemList list)
    {
        return list == script::ItemList::Devices ? devices : sensors;
    }
};

// The text of a packed script.
std::string ScriptText(int id);
