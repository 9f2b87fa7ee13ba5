// The main window's life: construction, create, show, destroy and "Close".

#include "workbench/UnitMain.h"

#include "workbench/Startup.h"
#include "workbench/UnitAbout.h"
#include "workbench/UnitDebugWindow.h"

#include "platform/qt/Application.h"
#include "platform/qt/ListControls.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <filesystem>

TFormMain* FormMain = nullptr;

TFormMain::TFormMain(QWidget* owner)
    : QMainWindow(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    FormMain = this;
    setObjectName(QStringLiteral("FormMain"));
    CreateMenu();
    CreateControls();
    WireEvents();
    // While a handler waits for the bus this window ignores the user's
    // input; Programm > Close stays live.
    platform::App().SetMainWindow(this, Programm1->menuAction());
    // Client area 1020 x 591 below the menu; the border is fixed.
    setFixedSize(1020, 591 + MainMenu1->sizeHint().height());

    EnumeratePorts = [] { return platform::EnumerateSerialPorts(); };
    ComDevicePath = [](int portNumber) { return platform::DevicePathOfCom(portNumber); };
    Config.reset();
    // The catalogue is loaded once the window's first frame is painted, or by
    // the first command that needs it before then (CommandCatalogue).
    DaliCommandList.reset();

    platform::Guarded([this] { FormCreate(this); });
}

TFormMain::~TFormMain()
{
    platform::Guarded([this] { FormDestroy(this); });
    if (FormMain == this) FormMain = nullptr;
}

void TFormMain::FormCreate(QObject*)
{
    // The start-up file is named like the program, with the extension ".INI".
    std::filesystem::path file = platform::Application::Instance().ExeName();
    file.replace_extension(".INI");
    try {
        Config = std::make_unique<platform::IniDocument>(file.string());
    } catch (...) {
        // A start-up file that cannot be read: say so and start with an
        // empty model, so that the model is never missing.
        Config = std::make_unique<platform::IniDocument>();
        Config->Rename(file.string(), false);
        throw;
    }
}

void TFormMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    platform::Guarded([this] { FormShow(this); });
}

void TFormMain::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (firstFramePainted_) return;
    firstFramePainted_ = true;
    // The frame is flushed once its painting is done; the catalogue loads in
    // a later turn of the event loop, so that its messages, if any, still
    // come at the start.
    QTimer::singleShot(0, this, [this] { CommandCatalogue(); });
}

void TFormMain::FormShow(QObject*)
{
    StatusBar1->SetPanelText(0, "Port closed");

    // The progress bar lies over status panel 4.
    ProgressBar1->setParent(StatusBar1);
    int left = 2;
    for (int i = 0; i < 4; ++i) left += StatusBar1->PanelWidth(i);
    ProgressBar1->setGeometry(left, 2, StatusBar1->PanelWidth(4), StatusBar1->height() - 4);
    ProgressBar1->setVisible(false);

    ToolButton4Click(this);
    for (const char* key : {"1", "2", "3", "4"}) platform::AppendItem(ComboBoxTasteAuswahl, QString::fromLatin1(key));
    ComboBoxAddrChange(this);
}

void TFormMain::FormDestroy(QObject*)
{
    ClosePort();
    dali::FreeDaliCommandList(DaliCommandList);
    Config.reset();
}

void TFormMain::Close1Click(QObject*)
{
    close();
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program; a handler still pumping
    // messages sees the terminating state and runs to its end.
    platform::Application::Instance().Terminate();
    event->accept();
    QCoreApplication::quit();
}

void TFormMain::ToolButton9Click(QObject*)
{
    FormDebugWindow->show();
    FormDebugWindow->raise();
    FormDebugWindow->activateWindow();
}

void TFormMain::About1Click(QObject*)
{
    AboutWindow().exec();
}
