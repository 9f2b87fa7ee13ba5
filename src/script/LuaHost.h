#pragma once
// The interpreter host of the search scripts: a fresh Lua state per run with
// the six host functions and the line hook. It knows nothing of windows; what
// the functions do outside the interpreter goes through ScriptServices.
//
// Lua raises errors with longjmp (the library is C), so an error is raised
// only from frames that hold no C++ object with a destructor; everything with
// such objects runs in helpers that return first.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct lua_State;
struct lua_Debug;

namespace platform {
class IniDocument;
}

namespace script {

// The resource ids of the four search scripts.
inline constexpr int ScriptSearchNewDevices = 1001;
inline constexpr int ScriptSearchNewSensors = 1002;
inline constexpr int ScriptSearchExistingDevices = 1003;
inline constexpr int ScriptSearchExistingSensors = 1004;

// The text a query ends the script with when no answer was taken.
inline constexpr const char* NoAnswerText = "No answer from the DALI controller";
inline constexpr const char* BreakText = "Break by user";
// Ends a run whose cause the user has been shown already; never shown itself.
inline constexpr const char* AlreadyReportedText = "The command could not be sent";

// Log lines from WarningLevel on report a warning, from ErrorLevel on an error;
// a run that logged any ends with a summary of them. A line logged again with
// the same text is the same problem and counts once.
inline constexpr int WarningLevel = 400;
inline constexpr int ErrorLevel = 500;

// "Search finished with <errors> error(s) and <warnings> warning(s). First:
// <first>", a count of 0 left out with its words.
std::string SearchSummaryText(int errors, int warnings, const std::string& first);

enum class ItemList { Devices, Sensors };

struct DaliAnswer {
    int status = 0;
    int value = 0;
    bool answerExpected = false; // the command is a query
    bool refused = false;        // no frame was built; the command layer has said why
    bool portLost = false;       // a failure closed the port while it was sent, and was reported
};

struct LocalValue {
    std::string name;
    std::string value;
};

class ScriptServices {
  public:
    virtual ~ScriptServices() = default;

    // One catalogue command through the command layer; mode is 's', 'g' or 'b'.
    virtual DaliAnswer SendDali(const std::string& cmd, int32_t data, char mode, int32_t addr) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // A line at the end of the traffic list; the level is the script's own.
    virtual void AddLogLine(int level, const std::string& text) = 0;
    // Blocks for ms milliseconds without pumping messages.
    virtual void SleepSlice(int ms) = 0;
    virtual void ProcessMessages() = 0;
    virtual bool BreakRequested() = 0;
    virtual bool Terminating() = 0;
    // The configuration model as it is now (it may be replaced between calls).
    virtual platform::IniDocument* Model() = 0;
    // Index of the first item with this text, or -1.
    virtual int FindItem(ItemList list, const std::string& text) = 0;
    virtual void AppendItem(ItemList list, const std::string& text) = 0;
    virtual void DeleteItem(ItemList list, int index) = 0;
    // Shows the progress bar at this position (already limited to at most 100).
    virtual void ShowProgress(int position) = 0;
    // The line about to run (0-based, the index of its item in the script's
    // listing) and the running function's locals.
    virtual void ShowLine(int index, const std::vector<LocalValue>& locals) = 0;
};

// What one run cost, for measuring.
struct RunStats {
    long sendDaliCalls = 0;
    long lines = 0;     // line hook calls
    double sleepMs = 0; // time Sleep spent in its slices
    double sleepAskedMs = 0; // what the script asked Sleep for
    double hookMs = 0;  // time the line hook took, its message pumping included
};

// The state of the current run, program-wide; null between runs.
extern lua_State* LuaState;

class LuaHost {
  public:
    explicit LuaHost(ScriptServices& services);
    ~LuaHost();
    LuaHost(const LuaHost&) = delete;
    LuaHost& operator=(const LuaHost&) = delete;

    // A fresh state with the standard libraries, the six host functions and
    // the line hook; replaces (and closes) any earlier one of this host.
    lua_State* Open();
    // Compiles the text; the chunk's name is the text itself, so messages name
    // a position as [string "<first line>..."]:<line>. Returns the Lua status.
    int Load(const std::string& text);
    // Runs the loaded chunk to its end; returns the Lua status.
    int Run();
    // Shows the error on the top of the stack for a status other than 0 and
    // pops it. The no-answer error is not shown while the program terminates,
    // nor an error whose cause has been shown already.
    void ReportLuaError(int status);
    // The end of a run: its error, or else the summary of the warnings and
    // errors it logged, if any.
    void ReportRunEnd(int status);
    void Close();

    lua_State* State() const { return state_; }
    ScriptServices& Services() { return services_; }
    // The run ended because a query went unanswered.
    bool EndedWithoutAnswer() const { return noAnswer_; }
    // Counts a warning or error log line for the run's summary.
    void NoteLogLine(int level, const std::string& text);
    const RunStats& Stats() const { return stats_; }
    RunStats& Stats() { return stats_; }

    static LuaHost& Of(lua_State* L);

  private:
    friend struct HostAccess;

    ScriptServices& services_;
    lua_State* state_ = nullptr;
    bool noAnswer_ = false;
    bool alreadyReported_ = false;
    std::set<std::string> errors_;
    std::set<std::string> warnings_;
    std::string firstError_;
    std::string firstWarning_;
    RunStats stats_;
    // The text of an error raised at a host function's boundary; kept here so
    // the raising frame holds no C++ object.
    char pendingError_[256] = {};
};

// The hook the runner installs for line events.
void LuaLineHook(lua_State* L, lua_Debug* ar);

// The value at idx as the hook and the text parameters show it: a string as it
// is, a number in the interpreter's format, anything else as "". Never raises.
std::string ValueText(lua_State* L, int idx);

} // namespace script
