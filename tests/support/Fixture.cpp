#include "Fixture.h"

#include "platform/core/Resources.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <fstream>

ScriptedDialogs& TestDialogs()
{
    static ScriptedDialogs dialogs;
    return dialogs;
}

void Pump(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (timer.elapsed() < milliseconds);
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void PickItem(QComboBox* list, int index)
{
    list->showPopup();
    QAbstractItemView* view = list->view();
    view->setCurrentIndex(list->model()->index(index, list->modelColumn(), list->rootModelIndex()));
    // The popup takes Enter as a click on its current item.
    QTest::keyClick(view, Qt::Key_Return);
}

void PressEnter(QWidget* control, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(control, Qt::Key_Return, modifiers);
}

GermanLocale::GermanLocale()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

GermanLocale::~GermanLocale()
{
    QLocale::setDefault(previous_);
}

void ToolTest::SetUp()
{
    ASSERT_TRUE(tempDir.isValid());
    dialogs.Reset();
    auto& app = platform::Application::Instance();
    app.ResetTerminated();
    app.SetBeep([this] { ++beeps; });
    // The program file "lives" in the temporary folder; it must exist for
    // the version text, so a copy of nothing will do.
    const std::string exe = TempPath("wireless-config");
    std::ofstream(exe).put('\0');
    app.SetExeName(exe);
    platform::InstallResourceTable(platform::ProgramResources());
    // Each test is a fresh start of the program.
    AnswerBuffer = {};
    AnswerReceived = 0;
    SendCounter = 0;
}

void ToolTest::TearDown()
{
    StopTool();
    dialogs.Reset();
    platform::Application::Instance().SetBeep({});
}

void ToolTest::StartTool(bool show)
{
    windows = std::make_unique<ProgramWindows>();
    main = windows->main.get();
    debug = windows->debug.get();
    about = MadeOnFirstUse<TFormAbout>(&AboutWindow);
    changeId = MadeOnFirstUse<TFormChangeId>(&ChangeIdWindow);
    main->EnumeratePorts = [this] { return ports; };
    main->ComDevicePath = [this](int portNumber) {
        const auto it = comPaths.find(portNumber);
        return it == comPaths.end() ? std::string() : it->second;
    };
    if (!show) return;
    main->show();
    // The catalogue loads after the first frame; a test that replaces the
    // resources must not meet that load in its body, however late the frame.
    ASSERT_TRUE(PumpUntil([this] { return main->CatalogueLoaded(); }, 60000));
}

void ToolTest::StopTool()
{
    windows.reset();
    main = nullptr;
    debug = nullptr;
    about = {};
    changeId = {};
}

void ToolTest::LoadModel(const std::string& iniText)
{
    const std::string file = TempPath("model.ini");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << iniText;
    dialogs.fileAnswers.push_back(file);
    main->LoadfromFile1->trigger();
}

std::string ToolTest::TempPath(const std::string& name) const
{
    return QFile::encodeName(tempDir.filePath(QString::fromStdString(name))).toStdString();
}

std::vector<std::string> ToolTest::BoxTexts() const
{
    std::vector<std::string> texts;
    for (const RecordedBox& box : dialogs.boxes)
        texts.push_back(box.text);
    return texts;
}
