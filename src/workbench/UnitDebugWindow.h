#pragma once
// The debug window: radio traffic, log lines and the running script's view.

#include <QWidget>

#include <string>

class QGroupBox;
class QListWidget;
class QToolBar;
class QToolButton;

class TFormDebugWindow : public QWidget {
    Q_OBJECT
public:
    explicit TFormDebugWindow(QWidget* owner = nullptr);

    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QListWidget* ListBoxEnOceanCommunication = nullptr;
    QWidget* Panel1 = nullptr;
    QListWidget* ListBoxScript = nullptr;
    QListWidget* ListBoxScriptDebugOut = nullptr;

    void ToolButton1Click(QObject* Sender);

    // Adds a line to the traffic list, optionally scrolled to the end.
    void AddCommunicationLine(const std::string& line, bool scrollToEnd = true);
    // Scrolls the traffic list so that its last line is the top line.
    void ScrollLastLineToTop();

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Scrolling lays the whole list out again, so it is done at most once per
    // turn of the event loop, for the latest request, and only while the
    // window is visible; a hidden window scrolls when it is shown.
    enum class Scroll { None, ToEnd, LastLineToTop };
    void RequestScroll(Scroll scroll);
    void PostScroll();
    void ApplyScroll();
    Scroll pendingScroll_ = Scroll::None;
    bool scrollPosted_ = false;
    bool styled_ = false;
};

extern TFormDebugWindow* FormDebugWindow;
