#pragma once
// Keeps the user's input away from the main window while a handler waits for
// the bus. A click or key handled inside the wait would start a second
// handler inside the first; held and handed on afterwards, it would land on a
// window that the handler or a telegram has changed meanwhile (another row, a
// rewritten edit). So presses, keys, the wheel, touch and tablet presses and
// drops aimed at the main window are ignored, with a beep; releases and moves
// pass, unless they belong to a press that was ignored. Painting, timers, the
// close box and other windows (boxes, dialogs, menus) are not touched. Alt
// and the keys to the menu bar pass, so that the keyboard reaches Close.
//
// A remembered mouse press is forgotten once its release can no longer come
// to the window: a box opens, the window loses the keyboard or is blocked, or
// the same button is pressed anew. A key is remembered until its real release
// or a press anew (not an auto-repeat), wherever they go: the repeats of a key
// held through a wait are ignored in the box that ends it too. So are those
// of any key held as a box opens: a box is answered only by a press that
// began after it opened.
//
// No menu of the window but the one holding Close opens inside a wait,
// however it is opened (an accessibility tool opens one by a call): it is
// closed again, with the beep, before it is on screen or takes a click.
//
// An event filter on the application: it sees the window system's events and
// those that tests send straight to a widget alike.

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QWidget;

namespace platform {

class InputGuard : public QObject {
  public:
    // guarding: whether input to the main window is ignored now;
    // ignored: called for each press ignored.
    InputGuard(std::function<bool()> guarding, std::function<void()> ignored);
    ~InputGuard() override;
    InputGuard(const InputGuard&) = delete;
    InputGuard& operator=(const InputGuard&) = delete;

    void SetWindow(QWidget* window);
    // A menu of the window's menu bar whose title takes clicks in a wait
    // (the one holding Close).
    void KeepLive(QAction* menuTitle);
    // Whether an event for the receiver goes to the main window.
    bool InWindow(const QObject* receiver) const;
    // A box opens, or the window loses the keyboard: the mouse presses that
    // were ignored are forgotten (their releases will not come to the
    // window); the keys held now are ignored until their real release.
    void Forget();

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

  private:
    bool OnLiveTitle(QObject* receiver, QEvent* event) const;
    bool Ignore(QEvent* event, bool press);
    bool ForMenuBar(const QObject* receiver, const QKeyEvent* key) const;
    bool KeyPress(QObject* receiver, QKeyEvent* key);
    bool RepeatsIgnoredKey(const QKeyEvent* key) const;
    void KeepClosedInWait(QMenu* menu);

    std::function<bool()> guarding_;
    std::function<void()> ignored_;
    QPointer<QWidget> window_;
    QPointer<QAction> liveTitle_;
    // Parts of gestures whose press was ignored: their moves and releases
    // are ignored too, even once the wait is over.
    Qt::MouseButtons buttons_;
    QSet<int> keys_;
    // Keys pressed and not yet released, wherever they went.
    QSet<int> held_;
    // The last release of a key whose press was ignored: on X, Qt may hand
    // on an auto-repeat pair as a release and a press with one timestamp.
    int releasedKey_ = 0;
    quint64 releasedAt_ = 0;
    bool touch_ = false;
    bool tablet_ = false;
};

} // namespace platform
