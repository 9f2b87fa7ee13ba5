// The search scripts in the window: the runner, the four search buttons, the
// stop button, and the services through which the script host reaches the
// window.

#include "workbench/UnitDebugWindow.h"
#include "workbench/FormMainLongRun.h"
#include "workbench/UnitMain.h"

#include "dali/ResetSequence.h"
#include "platform/core/Resources.h"
#include "platform/core/TextConv.h"
#include "platform/qt/Application.h"
#include "platform/qt/Latin1.h"
#include "platform/qt/ListControls.h"
#include "script/LuaHost.h"

#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <functional>
#include <thread>

using platform::App;

namespace {

// The unpacked text gets a buffer of 50 times the packed size plus 10 KiB.
std::size_t ScriptBufferCapacity(std::size_t packedSize)
{
    return 50 * packedSize + 10240;
}

// Now as the platform's default date-and-time text: the short date, a blank,
// the long time (without a time zone).
QString NowText()
{
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(now.time(), timeFormat.trimmed());
}

// The text as list lines; CR LF, LF and CR each end a line.
QStringList ScriptLines(const std::string& text)
{
    QStringList lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines << platform::ToQ(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines << platform::ToQ(text.substr(start));
    return lines;
}

} // namespace

class FormMainScriptServices : public script::ScriptServices {
  public:
    explicit FormMainScriptServices(TFormMain& form) : form_(form)
    {
        // A line skipped for being too soon is drawn once its time has come,
        // so a long Sleep or a command's wait shows its own line.
        lineTimer_.setSingleShot(true);
        QObject::connect(&lineTimer_, &QTimer::timeout, [this] { FlushLine(); });
    }

    script::DaliAnswer SendDali(const std::string& cmd, int32_t data, char mode, int32_t addr) override
    {
        const bool wasOpen = form_.PortOpen();
        const dali::DaliSendFrame frame = form_.SendDaliCommand(cmd, data, mode, addr, 1);
        script::DaliAnswer answer;
        answer.status = frame.AnswerStatus;
        answer.value = frame.AnswerValue;
        answer.answerExpected = frame.AnswerTime > 0;
        // A refused frame was never sent; the command layer has said why.
        answer.refused = frame.FrameBytes.empty();
        // Closed during the send: by a failed read or write, which shows its
        // own box, or by the user's own hand.
        answer.portLost = wasOpen && !form_.PortOpen();
        return answer;
    }

    void ShowMessage(const std::string& text) override { App().ShowMessage(text); }

    void AddLogLine(int, const std::string& text) override
    {
        FormDebugWindow->AddCommunicationLine(text, false);
    }

    void SleepSlice(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    // Between its lines and in its Sleep the script lets the stop button in.
    void ProcessMessages() override { App().ProcessMessages(); }

    bool BreakRequested() override { return form_.ScriptBreakRequested != 0; }

    bool Terminating() override { return App().Terminated(); }

    platform::IniDocument* Model() override { return form_.ConfigModel(); }

    int FindItem(script::ItemList list, const std::string& text) override
    {
        return List(list)->findText(platform::ToQ(text), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    }

    void AppendItem(script::ItemList list, const std::string& text) override
    {
        platform::AppendItem(List(list), platform::ToQ(text));
    }

    void DeleteItem(script::ItemList list, int index) override { platform::DeleteItem(List(list), index); }

    void ShowProgress(int position) override
    {
        QProgressBar* bar = form_.ProgressBar1;
        bar->setVisible(true);
        // Qt ignores a value out of range and keeps the old one; a negative
        // position shows an empty bar.
        bar->setValue(position < bar->minimum() ? bar->minimum() : position);
    }

    // The view of the running line is redrawn at most every few frames while
    // the debug window is shown, and once when the run ends: redrawn on every
    // line it would cost more than the script itself.
    void ShowLine(int index, const std::vector<script::LocalValue>& locals) override
    {
        lineIndex_ = index;
        locals_ = locals;
        linePending_ = true;
        if (!FormDebugWindow->isVisible()) return;
        if (lineShown_.isValid() && lineShown_.elapsed() < kLineViewIntervalMs) {
            if (!lineTimer_.isActive())
                lineTimer_.start(static_cast<int>(kLineViewIntervalMs - lineShown_.elapsed()));
            return;
        }
        FlushLine();
    }

    void FlushLine()
    {
        lineTimer_.stop();
        if (!linePending_) return;
        linePending_ = false;
        lineShown_.start();
        QListWidget* out = FormDebugWindow->ListBoxScriptDebugOut;
        out->setUpdatesEnabled(false);
        out->clear();
        out->addItem(QStringLiteral("Line: ") + QString::number(lineIndex_));
        FormDebugWindow->ListBoxScript->setCurrentRow(lineIndex_);
        for (const script::LocalValue& local : locals_)
            out->addItem(QStringLiteral("local ") + platform::ToQ(local.name) + QStringLiteral(" = ") +
                         platform::ToQ(local.value));
        out->setUpdatesEnabled(true);
    }

  private:
    QComboBox* List(script::ItemList list) const
    {
        return list == script::ItemList::Devices ? form_.ComboBoxDaliDevices : form_.ComboBoxSensor;
    }

    static constexpr int kLineViewIntervalMs = 40;

    TFormMain& form_;
    int lineIndex_ = -1;
    std::vector<script::LocalValue> locals_;
    bool linePending_ = false;
    QElapsedTimer lineShown_;
    QTimer lineTimer_;
};

void TFormMain::RunScript(int id)
{
    // A second run from inside the first (a nested event) would share its state.
    if (scriptRunning_) return;
    scriptRunning_ = true;

    ScriptBreakRequested = 0;
    Timer1->stop();
    SpeedButton3->setEnabled(true);
    SpeedButton5->setEnabled(true);
    for (QToolButton* button : {SpeedButton1, SpeedButton2, SpeedButton6, SpeedButton4})
        button->setEnabled(false);

    // Whatever happens in the run, the window goes back to idle.
    struct BackToIdle {
        TFormMain& form;
        ~BackToIdle()
        {
            form.ProgressBar1->setVisible(false);
            form.ScriptBreakRequested = 0;
            form.Timer1->start();
            form.SpeedButton3->setEnabled(false);
            form.SpeedButton5->setEnabled(false);
            for (QToolButton* button :
                 {form.SpeedButton1, form.SpeedButton2, form.SpeedButton6, form.SpeedButton4})
                button->setEnabled(true);
            form.scriptRunning_ = false;
        }
    } backToIdle{*this};

    FormMainScriptServices services(*this);
    script::LuaHost host(services);
    host.Open();

    bool loaded = false;
    int status = 0;
    if (const auto packed = platform::FindResource(id)) {
        const auto text = platform::Uncompress(*packed, ScriptBufferCapacity(packed->size()));
        if (!text) {
            App().ShowMessage("script decompression failed ");
        } else {
            status = host.Load(*text);
            loaded = true;
            QListWidget* listing = FormDebugWindow->ListBoxScript;
            listing->clear();
            listing->addItems(ScriptLines(*text));
        }
    }
    if (loaded && status == 0) {
        FormDebugWindow->ListBoxEnOceanCommunication->insertItem(0, NowText() + QStringLiteral(" running "));
        status = host.Run();
        services.FlushLine();
    }
    if (loaded) host.ReportRunEnd(status);
    FormDebugWindow->ListBoxScript->insertItem(0, NowText() + QStringLiteral(" EOF "));
    LastScriptRun = host.Stats();
    host.Close();
}

void TFormMain::SpeedButton3Click(QObject*)
{
    ScriptBreakRequested = 1;
    for (QToolButton* button :
         {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton6, SpeedButton5})
        button->setEnabled(false);
}

namespace {

// A search on the closed port would send nothing and blame the controller.
bool RefusedWithPortClosed(TFormMain& form)
{
    if (form.PortOpen()) return false;
    App().ShowMessage("Port closed, nothing was searched");
    return true;
}

// Runs the search when a controller is selected; says so otherwise.
void RunWithController(TFormMain& form, int scriptId)
{
    if (RefusedWithPortClosed(form)) return;
    if (form.CurrentRemoteId() == 0) {
        form.StatusBar1->SetPanelText(2, dali::DaliNoRemoteText);
        return;
    }
    form.RunScript(scriptId);
}

// Asks whether to reset the addresses first, resets on Yes, then searches.
void ResetThenSearch(TFormMain& form, const char* question, const std::function<void()>& reset, int scriptId)
{
    if (RefusedWithPortClosed(form)) return;
    const platform::MsgResult answer =
        App().MessageBox(question, App().Title(), platform::MsgIcon::None, platform::MsgButtons::YesNoCancel);
    if (answer == platform::MsgResult::Cancel) return;
    const bool wasOpen = form.PortOpen();
    if (answer == platform::MsgResult::Yes) reset();
    // A stick lost during the reset has shown its own box; a search on the
    // closed port would only add one that blames the controller.
    if (wasOpen && !form.PortOpen()) return;
    RunWithController(form, scriptId);
}

} // namespace

void TFormMain::SpeedButton2Click(QObject*)
{
    const LongRun longRun(*this);
    ResetThenSearch(
        *this, "Do you want to reset all DALI Addresses (faster and recommended) ?",
        [this] { ToolButton7Click(this); }, script::ScriptSearchNewDevices);
}

void TFormMain::SpeedButton1Click(QObject*)
{
    const LongRun longRun(*this);
    RunWithController(*this, script::ScriptSearchExistingDevices);
}

void TFormMain::SpeedButton4Click(QObject*)
{
    const LongRun longRun(*this);
    ResetThenSearch(
        *this, "Do you want to reset all DALI-Sensor Addresses (faster and recommended) ?",
        [this] { PlayResetSequence(dali::DaliSensorResetSequence()); }, script::ScriptSearchNewSensors);
}

void TFormMain::SpeedButton6Click(QObject*)
{
    const LongRun longRun(*this);
    // Checked like the other searches: without a controller every query would
    // read as answered and record 64 phantom sensors.
    RunWithController(*this, script::ScriptSearchExistingSensors);
}
