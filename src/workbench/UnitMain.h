#pragma once
// The main window: the object on which the whole tool lives. Its members keep
// the names of the window's design; handlers read the controls, call the
// core, and write the controls.

#include "dali/DaliCatalogue.h"
#include "dali/DaliFrame.h"
#include "dali/ResetSequence.h"
#include "link/PacketDecoder.h"
#include "link/RadioTelegram.h"
#include "link/RepeaterCopies.h"
#include "link/RxRing.h"
#include "platform/core/IniDocument.h"
#include "platform/core/PortEnumeration.h"
#include "platform/core/SerialPort.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/ListBox.h"
#include "platform/qt/StatusBar.h"
#include "script/LuaHost.h"

#include <QMainWindow>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;
class QToolBar;
class QToolButton;

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMain(QWidget* owner = nullptr);
    ~TFormMain() override;

    // --- controls and components of the window's design ---
    QWidget* ControlBar1 = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QComboBox* ComboBoxComPort = nullptr;
    QAction* ToolButton3 = nullptr;  // separator
    QToolButton* ToolButton1 = nullptr;
    QToolButton* ToolButton4 = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QToolButton* ToolButton5 = nullptr;
    QToolButton* ToolButton6 = nullptr;
    QToolButton* ToolButton7 = nullptr;
    QToolButton* ToolButton9 = nullptr;
    QLabel* Image2 = nullptr;

    QGroupBox* GroupBoxRemoteDevices = nullptr;
    platform::ListBox* ListBoxKnownRemotes = nullptr;
    QGroupBox* GroupBox9 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* EditCurrentRemoteId = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button8 = nullptr;
    QLabel* Label25 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;

    QGroupBox* GroupBoxDevice = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QLabel* Label23 = nullptr;
    QComboBox* ComboBoxDaliDevices = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button7 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QComboBox* ComboBoxGroup = nullptr;
    QPushButton* ButtonShowCurrentGroup = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QComboBox* ComboBoxScene = nullptr;
    QLabel* Label11 = nullptr;
    QLineEdit* EditSzenenWert = nullptr;
    QLabel* LabelSceneValuePercent = nullptr;
    QSlider* TrackBarSceneLevel = nullptr;
    QPushButton* ButtonStoreScene = nullptr;

    QGroupBox* GroupBox7 = nullptr;
    QLabel* Label22 = nullptr;
    QComboBox* ComboBoxAddr = nullptr;
    QComboBox* ComboBoxCmd = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ComboBoxEintrag1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboBoxTasteAuswahl = nullptr;
    QPushButton* ButtonNextButtonKey = nullptr;
    QPushButton* ButtonTestButtonfunktion = nullptr;
    QPushButton* ButtonSendTaster = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    platform::ListBox* ListBoxKnownButtons = nullptr;
    QGroupBox* GroupBox10 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* EditCurrentButtonId = nullptr;
    QLabel* Label26 = nullptr;
    QProgressBar* ProgressBar3 = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* ComboBoxEintrag2 = nullptr;
    QLabel* Label10 = nullptr;
    QComboBox* ComboBoxZeit = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* ComboBoxQuelle1 = nullptr;
    QLabel* Label8 = nullptr;
    QComboBox* ComboBoxQuelle2 = nullptr;
    QLabel* Label12 = nullptr;
    QComboBox* ComboBoxQuelle3 = nullptr;
    QPushButton* ButtonSendTimer = nullptr;
    QGroupBox* GroupBox11 = nullptr;
    QLabel* Label27 = nullptr;
    QComboBox* ComboBoxStartupTimerEntry = nullptr;
    QLabel* Label28 = nullptr;
    QComboBox* ComboBoxStartupZeit = nullptr;
    QPushButton* Button9 = nullptr;

    QGroupBox* GroupBox8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label17 = nullptr;
    QLineEdit* EditPowerOnLevel = nullptr;
    QLineEdit* EditSysFailureLevel = nullptr;
    QLineEdit* EditMinLevel = nullptr;
    QLineEdit* EditMaxLevel = nullptr;
    QLineEdit* EditFadeTime = nullptr;
    QLineEdit* EditFadeRate = nullptr;
    QLabel* LabelPowerOnLevel = nullptr;
    QLabel* LabelSysFailureLevel = nullptr;
    QLabel* LabelMinLevel = nullptr;
    QLabel* LabelMaxLevel = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button6 = nullptr;

    QGroupBox* GroupBoxSensor = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QLabel* Label24 = nullptr;
    QComboBox* ComboBoxSensor = nullptr;
    QLabel* Label19 = nullptr;
    QComboBox* ComboBoxActionOnMovement = nullptr;
    QLabel* Label18 = nullptr;
    QComboBox* ComboBoxZeitSensor = nullptr;
    QLabel* Label20 = nullptr;
    QComboBox* ComboBoxActionAfterMovementTime = nullptr;
    QLabel* Label21 = nullptr;
    QComboBox* ComboBoxMovementAddr = nullptr;
    QPushButton* Button10 = nullptr;
    QPushButton* Button11 = nullptr;
    QPushButton* Button12 = nullptr;

    platform::PanelStatusBar* StatusBar1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* ButtonLoadR58Settings = nullptr;

    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    platform::FileDialog SaveDialog1;
    platform::FileDialog OpenDialog1;
    std::vector<QIcon> ImageList1;

    QMenuBar* MainMenu1 = nullptr;
    QMenu* Programm1 = nullptr;
    QAction* Close1 = nullptr;
    QMenu* Communication1 = nullptr;
    QAction* ScanCOmPorts1 = nullptr;
    QAction* OpenClosePort1 = nullptr;
    QMenu* System1 = nullptr;
    QAction* SavetoFile1 = nullptr;
    QAction* N1 = nullptr;
    QAction* LoadfromFile1 = nullptr;
    QAction* WriteConfigurationtodevices1 = nullptr;
    QAction* N2 = nullptr;
    QAction* ResetSystembacktofactorydefault1 = nullptr;
    QAction* N4 = nullptr;
    QAction* ResetEnOceanconfiguration1 = nullptr;
    QMenu* EnOceanUSBinterface1 = nullptr;
    QAction* ChangeID1 = nullptr;
    QAction* ResetInterface1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* ShowDebugwindow1 = nullptr;
    QAction* N3 = nullptr;
    QAction* About1 = nullptr;

    // --- event handlers (each also callable as an operation with the window as sender) ---
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void Close1Click(QObject* Sender);
    void Timer1Timer(QObject* Sender);
    void Timer2Timer(QObject* Sender);
    void ToolButton1Click(QObject* Sender);
    void ToolButton4Click(QObject* Sender);
    void ToolButton2Click(QObject* Sender);
    void ToolButton5Click(QObject* Sender);
    void ToolButton6Click(QObject* Sender);
    void ToolButton7Click(QObject* Sender);
    void ToolButton9Click(QObject* Sender);
    void About1Click(QObject* Sender);
    void ChangeID1Click(QObject* Sender);
    void ResetInterface1Click(QObject* Sender);
    void ResetEnOceanconfiguration1Click(QObject* Sender);
    void ListBoxKnownRemotesClick(QObject* Sender);
    void EditCurrentRemoteIdChange(QObject* Sender);
    void Button4Click(QObject* Sender);
    void Button5Click(QObject* Sender);
    void Button8Click(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button3Click(QObject* Sender);
    void Button7Click(QObject* Sender);
    void ButtonShowCurrentGroupClick(QObject* Sender);
    void SpeedButton1Click(QObject* Sender);
    void SpeedButton2Click(QObject* Sender);
    void SpeedButton3Click(QObject* Sender);
    void SpeedButton4Click(QObject* Sender);
    void SpeedButton6Click(QObject* Sender);
    void ComboBoxDaliDevicesClick(QObject* Sender);
    void RadioGroup1Click(QObject* Sender);
    void ComboBoxSceneClick(QObject* Sender);
    void EditSzenenWertChange(QObject* Sender);
    void EditSzenenWertKeyUp(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void TrackBarSceneLevelChange(QObject* Sender);
    void ButtonStoreSceneClick(QObject* Sender);
    void EditPowerOnLevelChange(QObject* Sender);
    void EditSysFailureLevelChange(QObject* Sender);
    void EditMinLevelChange(QObject* Sender);
    void EditMaxLevelChange(QObject* Sender);
    void EditPowerOnLevelKeyUp(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void EditSysFailureLevelKeyUp(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void EditMinLevelKeyUp(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void EditMaxLevelKeyUp(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void EditFadeTimeKeyUp(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void EditFadeRateKeyUp(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void Button2Click(QObject* Sender);
    void Button6Click(QObject* Sender);
    void ComboBoxAddrChange(QObject* Sender);
    void ButtonTestButtonfunktionClick(QObject* Sender);
    void ButtonLoadR58SettingsClick(QObject* Sender);
    void ComboBoxEintrag1Change(QObject* Sender);
    void ButtonSendTasterClick(QObject* Sender);
    void ButtonNextButtonKeyClick(QObject* Sender);
    void ListBoxKnownButtonsClick(QObject* Sender);
    void EditCurrentButtonIdChange(QObject* Sender);
    void ComboBoxEintrag2Change(QObject* Sender);
    void ButtonSendTimerClick(QObject* Sender);
    void ComboBoxStartupTimerEntryChange(QObject* Sender);
    void Button9Click(QObject* Sender);
    void ComboBoxSensorChange(QObject* Sender);
    void Button10Click(QObject* Sender);
    void Button11Click(QObject* Sender);
    void Button12Click(QObject* Sender);

    // A DALI level as its percent label shows it, with the user's decimal separator.
    QString LevelToPercentText(int level) const;

    // --- the link to the stick ---
    int OpenComPort(int portNumber);
    std::string GetLastErrorText();
    void SetReadTimeout(uint32_t milliseconds);
    int ReadPort(uint32_t waitMs, uint8_t* dest, uint32_t length, uint32_t& received);
    int WritePort(const uint8_t* bytes, uint32_t length);
    int WritePort(std::span<const uint8_t> bytes) { return WritePort(bytes.data(), static_cast<uint32_t>(bytes.size())); }
    void FlushInput();
    void ClosePort();
    void SendRadioTelegram(uint8_t length, const uint8_t* payload, uint32_t destinationId);
    void ProcessReceivedPacket();
    // The radio packet at the start of ring (the receive ring, or a test's).
    void HandleRadioTelegram(const enocean::RxRing& ring, const enocean::PacketInfo& packet);
    // Reads what the port holds into the ring (waiting up to waitMs for a
    // first byte) and logs the chunk; the count read.
    uint32_t ReadIntoRing(uint32_t waitMs);
    // The flush before each attempt of a DALI send: what the port and the
    // ring hold is dispatched, except the answers, which answer earlier sends.
    void FlushBeforeAttempt();

    // --- the DALI command layer ---
    int LoadDaliCommandCatalogue();
    dali::DaliCMDFrame FindDaliCommand(const std::string& name);
    // Builds the forward frame of a catalogue command for mode 's' (short
    // address), 'g' (group) or 'b' (broadcast), sends it to the selected
    // controller and returns what it answered; data -1 means none.
    dali::DaliSendFrame SendDaliCommand(const std::string& cmd, int32_t data, char mode, int32_t addr, uint8_t flag);
    void TransmitDaliFrame(dali::DaliSendFrame& frame, uint8_t flag);
    // A value into the devices' DTR, then the store command that copies the
    // DTR into a setting or scene; the store only once the SetDTR was
    // answered, else the device would store whatever its DTR still holds.
    struct DtrStore {
        dali::DaliSendFrame setDtr;
        std::optional<dali::DaliSendFrame> store; // absent when it was not sent
    };
    DtrStore SendThroughDtr(int32_t value, const std::string& storeCommand, int32_t data, char mode,
                            int32_t addr);
    void DaliFrameFromText(uint8_t& addressByte, uint8_t& commandByte, const std::string& addressText,
                           const std::string& commandText);
    // The catalogue, loaded first if it is not yet: the window loads it after
    // its first frame, but a command may need it before.
    const dali::DaliCMDListItem* CommandCatalogue();
    // Whether the catalogue has been loaded (or its load has failed).
    bool CatalogueLoaded() const { return catalogueLoaded_; }

    // Where the scan finds the serial ports and the open finds COMn; tests
    // give the window their own.
    std::function<std::vector<platform::DeviceProperties>()> EnumeratePorts;
    std::function<std::string(int)> ComDevicePath;

    // How long a receive poll waits for the stick's first byte, and the pause
    // after an empty poll of a DALI wait. Together they make the wait for an
    // answer; tests shorten them so that a silent controller costs
    // milliseconds per command rather than seconds.
    struct ReceivePolling {
        uint32_t firstByteWaitMs = 20;
        std::chrono::milliseconds pauseAfterEmpty{10};
    };
    ReceivePolling Polling;

    bool PortOpen() const { return PortHandle.IsOpen(); }
    // Reads of the open port so far, by the receive poll (for measuring).
    long PortReads() const { return portReads_; }
    uint32_t OwnId() const { return StickOwnId; }
    // The selected controller: the ID field's number, read afresh; 0 is none.
    uint32_t CurrentRemoteId() const;
    bool BaseIdChangeAwaited() const { return BaseIdChangePending != 0; }

    // The configuration model (read by tests and the script host).
    platform::IniDocument* ConfigModel() const { return Config.get(); }

    // --- the script host ---
    // Runs the search script packed under id to its end.
    void RunScript(int id);
    bool ScriptRunning() const { return scriptRunning_; }
    // What the last run cost (commands, Sleep, hook), for measuring.
    script::RunStats LastScriptRun;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    // Sends each step of a reset sequence with its blocking pause.
    void PlayResetSequence(std::span<const dali::DaliResetStep> steps);
    void CreateMenu();
    void WireEvents();

    // --- private members ---
    platform::SerialPort PortHandle;  // the open COM port; closed while no port is open
    uint32_t PortReadTimeout = 0;
    enocean::RxRing RxBuffer;  // the receive ring
    // The decoder stopped behind an answer and left packets for the next poll.
    bool RxDecodeDeferred = false;
    // Set by HandleRadioTelegram when it has just raised AnswerReceived.
    bool AnswerRaised = false;
    // Sends waiting for their answer.
    int DaliWaitDepth = 0;
    // The event-loop level at which the innermost DALI send reads the port
    // itself; -1 while none does.
    int OwnPollLoopLevel = -1;
    long portReads_ = 0;
    // Set by a long run: the refusals of its own commands (those sent at its
    // wait depth, not a handler's inside its waits) are shown once each.
    struct RefusalsShownOnce {
        int depth = 0;
        std::set<std::string> shown;
    };
    RefusalsShownOnce* OnceRefusals = nullptr;
    void ShowRefusal(const std::string& text);
    // True when a long run has shown this refusal already; the repeat is
    // then a line in the traffic list.
    bool RepeatedInRun(const std::string& text);
    // The push-button and timer entries' send handlers; false when the
    // entry's checks refused it and nothing was sent.
    bool SendButtonEntry();
    bool SendTimerEntry();
    // Shows an entry check's refusal, once per long run; always false.
    bool RefuseEntry(const std::string& text);
    // A long run (a search, the transfer, "Set all for complete system", the
    // EnOcean reset) takes the user's input between its steps, so that its
    // stop and Close act at once; the window's other commands are disabled
    // for its length, so that nothing else starts inside it.
    class LongRun;
    dali::DaliCMDList DaliCommandList;  // the DALI command catalogue
    bool catalogueLoaded_ = false;
    bool firstFramePainted_ = false;
    uint32_t StickOwnId = 0;
    // Beside the known controllers and push-buttons: from ID text to row.
    enocean::KnownIdIndex KnownRemotesIndex;
    enocean::KnownIdIndex KnownButtonsIndex{enocean::ButtonIdTextLength};
    uint8_t BaseIdChangePending = 0;
    int32_t ButtonEntryCount = 0;
    int32_t TimerEntryCount = 0;
    int32_t StartupTimerEntryCount = 0;
    uint8_t ScriptBreakRequested = 0;
    std::unique_ptr<platform::IniDocument> Config;

    // The number of the COM port opened last.
    int Tag = 0;
    // The connect watchdog's tick count (the timer's own tag).
    int Timer2Tag = 0;
    bool shown_ = false;
    bool scriptRunning_ = false;
    // Repeaters' copies of telegrams heard already are dropped.
    enocean::RepeaterCopies RepeatedTelegrams;
    // The ring's bytes before this stream position came before the current
    // send attempt's flush: no answer among them is taken.
    uint64_t RxStaleEnd = 0;
    friend class FormMainScriptServices;
};

extern TFormMain* FormMain;

// Program-wide: the last answer-shaped telegram of the selected controller,
// whether a good one has just arrived, and the count of DALI send attempts.
extern std::array<uint8_t, 9> AnswerBuffer;
extern uint8_t AnswerReceived;
extern uint32_t SendCounter;
