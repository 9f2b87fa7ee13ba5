#include "script/LuaHost.h"

#include "platform/core/IniDocument.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

namespace script {

lua_State* LuaState = nullptr;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What a host function's body asks its entry to do after it has returned:
// raise the pending error, end the run on an unanswered query, or end it on a
// failure the user has been shown already.
constexpr int kRaisePending = -1;
constexpr int kRaiseNoAnswer = -2;
constexpr int kRaiseAlreadyReported = -3;

// Sleep waits in slices so the window stays responsive in between.
constexpr int32_t kSleepSlice = 333;

// Stack index of the k-th of n parameters, counted from the end of the
// arguments so the last argument is always the last parameter; 0 when the
// script passed too few (the parameter then reads as nil).
int ParamIndex(lua_State* L, int n, int k)
{
    const int idx = lua_gettop(L) - n + k;
    return idx >= 1 ? idx : 0;
}

// An integer parameter: an integer, a float with an integral value or a string
// holding such a number; anything else reads 0. Used as signed 32 bits.
int32_t ReadInt(lua_State* L, int idx)
{
    if (idx == 0) return 0;
    int isNumber = 0;
    const lua_Integer value = lua_tointegerx(L, idx, &isNumber);
    if (!isNumber) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<lua_Unsigned>(value)));
}

std::string ReadText(lua_State* L, int idx)
{
    return idx == 0 ? std::string() : ValueText(L, idx);
}

void Define(lua_State* L, LuaHost& host, ItemList list, int params, const char* sectionPrefix)
{
    const int32_t operation = ReadInt(L, ParamIndex(L, params, 1));
    const int32_t address = ReadInt(L, ParamIndex(L, params, 3));
    // The controller number (and a sensor's type) change nothing.
    ScriptServices& services = host.Services();
    const std::string text = std::to_string(address);
    const std::string section = sectionPrefix + text;
    if (operation == 0) {
        const int index = services.FindItem(list, text);
        if (index >= 0) services.DeleteItem(list, index);
        if (platform::IniDocument* model = services.Model()) model->WriteBool(section, "present", false);
        lua_pushnumber(L, 0);
    } else if (operation == 1) {
        if (platform::IniDocument* model = services.Model()) model->WriteBool(section, "present", true);
        if (services.FindItem(list, text) < 0) services.AppendItem(list, text);
        lua_pushnumber(L, 1);
    } else {
        services.ShowMessage("error");
        lua_pushnumber(L, -1);
    }
}

int SendDaliBody(lua_State* L, LuaHost& host)
{
    const std::string cmd = ReadText(L, ParamIndex(L, 6, 1));
    const int32_t data = ReadInt(L, ParamIndex(L, 6, 2));
    const std::string mode = ReadText(L, ParamIndex(L, 6, 3));
    const int32_t address = ReadInt(L, ParamIndex(L, 6, 4));
    // Controller number and flag change nothing; the command layer gets flag 1.
    if (mode.size() != 1) {
        host.Services().ShowMessage("Addr Mode length is wrong!");
        lua_pushnumber(L, -99);
        return 1;
    }
    ++host.Stats().sendDaliCalls;
    const DaliAnswer answer = host.Services().SendDali(cmd, data, mode[0], address);
    // The stick is gone and the user has been told: every further command
    // would go unsent, so the run ends without a second box.
    if (answer.portLost) return kRaiseAlreadyReported;
    // A query the command layer refused was never asked; its status 0 would
    // read as "a device answered". Its box has said why.
    if (answer.answerExpected && answer.refused) return kRaiseAlreadyReported;
    // A query with no answer taken means the controller is silent, the port is
    // closed or the program is ending; reading it as "a device answered" would
    // record phantom devices, so the script ends here.
    if (answer.answerExpected && answer.status == 0) return kRaiseNoAnswer;
    lua_pushnumber(L, answer.status);
    lua_pushnumber(L, answer.value);
    return 2;
}

int AddLoggBody(lua_State* L, LuaHost& host)
{
    const int32_t level = ReadInt(L, ParamIndex(L, 2, 1));
    const std::string text = ReadText(L, ParamIndex(L, 2, 2));
    host.NoteLogLine(level, text);
    host.Services().AddLogLine(level, text);
    lua_pushnumber(L, 0);
    return 1;
}

int SleepBody(lua_State* L, LuaHost& host)
{
    int32_t ms = ReadInt(L, ParamIndex(L, 1, 1));
    if (ms > 0) host.Stats().sleepAskedMs += ms;
    while (ms > 0) {
        const int32_t slice = std::min(ms, kSleepSlice);
        ms -= slice;
        const Clock::time_point start = Clock::now();
        host.Services().SleepSlice(slice);
        host.Stats().sleepMs += MsSince(start);
        host.Services().ProcessMessages();
    }
    lua_pushnumber(L, 0);
    return 1;
}

int DefineBallastBody(lua_State* L, LuaHost& host)
{
    Define(L, host, ItemList::Devices, 3, "Device");
    return 1;
}

int DefineSensorBody(lua_State* L, LuaHost& host)
{
    Define(L, host, ItemList::Sensors, 4, "Sensor");
    return 1;
}

int ProgressBody(lua_State* L, LuaHost& host)
{
    host.Services().ShowProgress(std::min(ReadInt(L, ParamIndex(L, 1, 1)), 100));
    lua_pushnumber(L, 0);
    return 1;
}

} // namespace

// Reaches the host's private error slot for the entry functions.
struct HostAccess {
    static void SetPending(LuaHost& host, const char* text)
    {
        std::snprintf(host.pendingError_, sizeof host.pendingError_, "%s", text);
    }
    static const char* Pending(LuaHost& host) { return host.pendingError_; }

    // Runs a body; C++ exceptions stop here and become a pending error.
    template <int (*Body)(lua_State*, LuaHost&)> static int Guard(lua_State* L) noexcept
    {
        LuaHost& host = LuaHost::Of(L);
        try {
            const int results = Body(L, host);
            if (results == kRaiseNoAnswer) {
                host.noAnswer_ = true;
                SetPending(host, NoAnswerText);
                return kRaisePending;
            }
            if (results == kRaiseAlreadyReported) {
                host.alreadyReported_ = true;
                SetPending(host, AlreadyReportedText);
                return kRaisePending;
            }
            return results;
        } catch (const std::exception& e) {
            SetPending(host, e.what());
        } catch (...) {
            SetPending(host, "unknown error");
        }
        return kRaisePending;
    }

    // The lua_CFunction: no C++ object lives in this frame, so it may raise.
    template <int (*Body)(lua_State*, LuaHost&)> static int Entry(lua_State* L)
    {
        const int results = Guard<Body>(L);
        if (results == kRaisePending) {
            lua_pushstring(L, Pending(LuaHost::Of(L)));
            return lua_error(L);
        }
        return results;
    }

    enum class HookResult { Go, Break, Error };

    static HookResult HookBody(lua_State* L, lua_Debug* ar) noexcept
    {
        LuaHost& host = LuaHost::Of(L);
        const Clock::time_point start = Clock::now();
        ++host.Stats().lines;
        // Counted however the hook ends.
        struct Timed {
            LuaHost& host;
            Clock::time_point start;
            ~Timed() { host.Stats().hookMs += MsSince(start); }
        } timed{host, start};
        try {
            ScriptServices& services = host.Services();
            services.ProcessMessages();
            if (ar->event != LUA_HOOKLINE) return HookResult::Go;
            if (services.BreakRequested()) return HookResult::Break;
            std::vector<LocalValue> locals;
            for (int n = 1;; ++n) {
                const char* name = lua_getlocal(L, ar, n);
                if (!name) break;
                locals.push_back(LocalValue{name, ValueText(L, -1)});
                lua_pop(L, 1);
            }
            services.ShowLine(ar->currentline - 1, locals);
            return HookResult::Go;
        } catch (const std::exception& e) {
            SetPending(host, e.what());
        } catch (...) {
            SetPending(host, "unknown error");
        }
        return HookResult::Error;
    }
};

void LuaLineHook(lua_State* L, lua_Debug* ar)
{
    switch (HostAccess::HookBody(L, ar)) {
    case HostAccess::HookResult::Go:
        return;
    case HostAccess::HookResult::Break:
        luaL_error(L, "%s", BreakText);
        return;
    case HostAccess::HookResult::Error:
        luaL_error(L, "%s", HostAccess::Pending(LuaHost::Of(L)));
        return;
    }
}

std::string ValueText(lua_State* L, int idx)
{
    switch (lua_type(L, idx)) {
    case LUA_TSTRING: {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, idx, &length);
        return std::string(text, length);
    }
    case LUA_TNUMBER: {
        // Formatted here rather than by lua_tolstring, which allocates and so
        // may raise, and would turn the value on the stack into a string.
        char buffer[64];
        if (lua_isinteger(L, idx)) {
            std::snprintf(buffer, sizeof buffer, LUA_INTEGER_FMT,
                          static_cast<LUAI_UACINT>(lua_tointeger(L, idx)));
        } else {
            std::snprintf(buffer, sizeof buffer, LUA_NUMBER_FMT,
                          static_cast<LUAI_UACNUMBER>(lua_tonumber(L, idx)));
            // As the interpreter does: a float that looks like an integer gets ".0".
            if (buffer[std::strspn(buffer, "-0123456789")] == '\0') std::strcat(buffer, ".0");
        }
        return buffer;
    }
    default:
        return std::string();
    }
}

LuaHost::LuaHost(ScriptServices& services) : services_(services) {}

LuaHost::~LuaHost()
{
    Close();
}

LuaHost& LuaHost::Of(lua_State* L)
{
    return **static_cast<LuaHost**>(lua_getextraspace(L));
}

lua_State* LuaHost::Open()
{
    Close();
    noAnswer_ = false;
    alreadyReported_ = false;
    errors_.clear();
    warnings_.clear();
    firstError_.clear();
    firstWarning_.clear();
    stats_ = RunStats{};
    pendingError_[0] = '\0';
    state_ = luaL_newstate();
    if (!state_) throw std::bad_alloc();
    *static_cast<LuaHost**>(lua_getextraspace(state_)) = this;
    LuaState = state_;
    luaL_openlibs(state_);
    const struct {
        const char* name;
        lua_CFunction function;
    } functions[] = {
        {"SendDali", &HostAccess::Entry<SendDaliBody>},
        {"AddLogg", &HostAccess::Entry<AddLoggBody>},
        {"Sleep", &HostAccess::Entry<SleepBody>},
        {"DefineBallast", &HostAccess::Entry<DefineBallastBody>},
        {"DefineSensor", &HostAccess::Entry<DefineSensorBody>},
        {"Progress", &HostAccess::Entry<ProgressBody>},
    };
    for (const auto& f : functions) {
        lua_pushcclosure(state_, f.function, 0);
        lua_setglobal(state_, f.name);
    }
    lua_sethook(state_, LuaLineHook, LUA_MASKLINE, 1);
    return state_;
}

int LuaHost::Load(const std::string& text)
{
    return luaL_loadstring(state_, text.c_str());
}

int LuaHost::Run()
{
    return lua_pcall(state_, 0, LUA_MULTRET, 0);
}

void LuaHost::ReportLuaError(int status)
{
    if (status == LUA_OK || !state_) return;
    const std::string text = ValueText(state_, -1);
    lua_pop(state_, 1);
    // The program is ending: its own closing is no news to the user.
    if (noAnswer_ && services_.Terminating()) return;
    // One fault, one box: its own has been shown.
    if (alreadyReported_) return;
    services_.ShowMessage(text);
}

void LuaHost::NoteLogLine(int level, const std::string& text)
{
    if (level >= ErrorLevel) {
        if (errors_.empty()) firstError_ = text;
        errors_.insert(text);
    } else if (level >= WarningLevel) {
        if (warnings_.empty()) firstWarning_ = text;
        warnings_.insert(text);
    }
}

void LuaHost::ReportRunEnd(int status)
{
    if (status != LUA_OK) {
        ReportLuaError(status);
        return;
    }
    // The scripts report only through log lines in the traffic list, which
    // the user may never look at.
    if ((errors_.empty() && warnings_.empty()) || services_.Terminating()) return;
    // The first error is usually the cause and what follows it its
    // consequences; a warning is named only when nothing worse happened.
    services_.ShowMessage(SearchSummaryText(static_cast<int>(errors_.size()), static_cast<int>(warnings_.size()),
                                            errors_.empty() ? firstWarning_ : firstError_));
}

std::string SearchSummaryText(int errors, int warnings, const std::string& first)
{
    std::string counts;
    if (errors > 0) counts = std::to_string(errors) + " error(s)";
    if (errors > 0 && warnings > 0) counts += " and ";
    if (warnings > 0) counts += std::to_string(warnings) + " warning(s)";
    return "Search finished with " + counts + ". First: " + first;
}

void LuaHost::Close()
{
    if (!state_) return;
    lua_close(state_);
    if (LuaState == state_) LuaState = nullptr;
    state_ = nullptr;
}

} // namespace script
