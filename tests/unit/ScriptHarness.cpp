/*
 * Serves the script host in-process: SendDali checks each call against the catalogue, builds the
 * frame, hands it to the simulated controller on a virtual clock and judges the answer. Sleep,
 * message pumps, boxes, lists and the hook only record what they are given, for the tests to read.
 */
#include "ScriptHarness.h"

#include "dali/DaliFrame.h"
#include "platform/core/Resources.h"
#include "sim/DaliDecode.h"

#include <algorithm>
#include <stdexcept>

ScriptHarness::ScriptHarness(uint32_t seed) : controller(0x01A2B3C4, seed)
{
    // The table must be installed before the catalogue loads from it; the error callback throws,
    // so a broken catalogue fails the test.
    platform::InstallResourceTable(platform::ProgramResources());
    catalogue =
        dali::LoadDaliCommandCatalogue([](const std::string& text) { throw std::runtime_error(text); });
}

// Returns an empty text when the id is unknown or the output would exceed 50 times the packed size
// plus 10240 bytes, e.g. 110240 bytes for 2000 packed.
std::string ScriptText(int id)
{
    platform::InstallResourceTable(platform::ProgramResources());
    const auto packed = platform::FindResource(id);
    if (!packed) return std::string();
    return platform::Uncompress(*packed, 50 * packed->size() + 10240).value_or(std::string());
}

void ScriptHarness::RunResource(int id)
{
    RunText(ScriptText(id));
}

// Opens the host on every run, and runs only when loading returned 0; the status is reported
// either way.
void ScriptHarness::RunText(const std::string& text)
{
    host.Open();
    int status = host.Load(text);
    if (status == 0) status = host.Run();
    host.ReportRunEnd(status);
    host.Close();
}

script::DaliAnswer ScriptHarness::SendDali(const std::string& cmd, int32_t data, char mode, int32_t addr)
{
    // Counted from 1, so stickPulledAtCall names the nth call.
    ++sendDaliCalls;
    const dali::DaliCMDFrame f = dali::FindDaliCommand(catalogue.get(), cmd);
    // A DMax of 0 leaves data unchecked, and only mode 's' with an AMult checks the address. A bad
    // call is recorded, yet still built and sent.
    const bool dataOff = f.DMax > 0 && (data < 0 || data > f.DMax);
    const bool addressOff = f.AMult != 0 && mode == 's' && (addr < 0 || addr > 63);
    if (f.Cmd.empty() || dataOff || addressOff)
        badCalls.push_back(cmd + " " + std::to_string(data) + " " + mode + " " + std::to_string(addr));
    dali::DaliFrameBuild build = dali::BuildDaliFrame(f, data, mode, addr);
    dali::DaliSendFrame& frame = build.frame;
    const bool query = frame.AnswerTime > 0;
    if (build.error) {
        boxes.push_back(build.error->text);
        return {0, 0, query, true};
    }
    // Nothing is sent, but the query flag still tells the host an answer was expected.
    if (portClosed || terminating) return {0, 0, query};
    // The port stays closed, so every later call returns at the check above.
    if (sendDaliCalls == stickPulledAtCall) {
        boxes.push_back(kStickPulledText);
        portClosed = true;
        return {0, 0, query, false, true};
    }
    // The clock advances before the controller receives, so each command carries its own time.
    clockMs += commandMs;
    const dali::RadioPayload payload = dali::DaliCommandMessage(frame);
    const auto answer = controller.Receive(payload, clockMs);
    // When silent, no answer is taken and the frame keeps the answer fields it was built with.
    if (answer && !silent) dali::TakeDaliAnswer(frame, dali::JudgeDaliAnswer(*answer, frame, payload));
    return {frame.AnswerStatus, frame.AnswerValue, query};
}

// No real wait: the slice moves both the Sleep total and the command clock.
void ScriptHarness::SleepSlice(int ms)
{
    slices.push_back(ms);
    sleepMs += ms;
    clockMs += ms;
}

// onPump lets a test act mid-Sleep, e.g. request a stop.
void ScriptHarness::ProcessMessages()
{
    ++pumps;
    if (onPump) onPump();
}

int ScriptHarness::FindItem(script::ItemList list, const std::string& text)
{
    const auto& items = List(list);
    const auto it = std::find(items.begin(), items.end(), text);
    return it == items.end() ? -1 : int(it - items.begin());
}

// The index must lie within the list; it is not checked.
void ScriptHarness::DeleteItem(script::ItemList list, int index)
{
    auto& items = List(list);
    items.erase(items.begin() + index);
}

void ScriptHarness::ShowLine(int index, const std::vector<script::LocalValue>& locals)
{
    lastLine = index;
    lastLocals = locals;
}

std::vector<std::string> ScriptHarness::Commands() const
{
    return sim::DecodeDaliCommands(catalogue.get(), controller.commands);
}

int ScriptHarness::LogLinesWith(const std::string& text) const
{
    return int(std::count_if(log.begin(), log.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// Reads "present" of the section named prefix plus address, e.g. "Device7"; empty when it is not
// written.
std::string ScriptHarness::Present(const char* prefix, int address) const
{
    return model.ReadString(prefix + std::to_string(address), "present", "");
}
