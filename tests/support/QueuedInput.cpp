/*
 * Feeds fake mouse, wheel, key and close input into Qt's window-system queue instead of sending it
 * to widgets, so the program handles it only when it next processes events. Each function finds
 * the control's top-level QWindow and converts the point into window and screen coordinates. Every
 * event gets a rising time from one shared counter. Pending tells a test whether that queue has
 * drained.
 */
#include "QueuedInput.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

namespace queued {

namespace {

using Async = QWindowSystemInterface::AsynchronousDelivery;

// Events carry times of their own: apart by more than the double-click
// interval unless they belong to one double-click.
ulong gTimestamp = 1000000;

// A new gesture starts one double-click interval plus 100 ms after the last event, so it cannot
// pair with it; events within one gesture are 20 ms apart. With a 400 ms interval, a fresh click
// starts 500 ms later.
ulong Later(bool sameGesture = false)
{
    gTimestamp += sameGesture ? 20 : ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval()) + 100;
    return gTimestamp;
}

QWindow* WindowOf(QWidget* control)
{
    QWidget* top = control->window();
    // Asking for the id creates the native window; without it the top-level widget has no QWindow
    // to queue events to.
    if (!top->windowHandle()) top->winId();
    return top->windowHandle();
}

void Mouse(QWidget* control, QPoint at, QEvent::Type type, Qt::MouseButtons state, bool sameGesture)
{
    if (at == QPoint(-1, -1)) at = control->rect().center();
    const QPointF local = control->mapTo(control->window(), at);
    const QPointF global = control->mapToGlobal(at);
    // button is the button that changed; state, passed in, is the buttons held after the event:
    // Left after the press, none after the release.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QWindowSystemInterface::handleMouseEvent<Async>(WindowOf(control), Later(sameGesture), local, global,
                                                    state, button, type);
}

void ClickAt(QWidget* control, QPoint at, bool secondOfDouble)
{
    // Only the move of a double-click's second click stays in the same gesture, so it lands 20 ms
    // after the first release and the two clicks pair.
    Mouse(control, at, QEvent::MouseMove, Qt::NoButton, secondOfDouble);
    Mouse(control, at, QEvent::MouseButtonPress, Qt::LeftButton, true);
    Mouse(control, at, QEvent::MouseButtonRelease, Qt::NoButton, true);
}

} // namespace

void Click(QWidget* control, QPoint at)
{
    ClickAt(control, at, false);
}

void DoubleClick(QWidget* control)
{
    ClickAt(control, QPoint(-1, -1), false);
    ClickAt(control, QPoint(-1, -1), true);
}

void ClickRow(QListWidget* list, int row)
{
    Click(list->viewport(), list->visualItemRect(list->item(row)).center());
}

void Wheel(QWidget* control, int notches)
{
    const QPoint at = control->rect().center();
    QWindowSystemInterface::handleWheelEvent(WindowOf(control), Later(),
                                             control->mapTo(control->window(), at), control->mapToGlobal(at),
                                             QPoint(), QPoint(0, 120 * notches));
}

void Key(QWidget* control, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QWindow* window = WindowOf(control);
    QWindowSystemInterface::handleKeyEvent<Async>(window, Later(true), QEvent::KeyPress, key, modifiers,
                                                  text);
    QWindowSystemInterface::handleKeyEvent<Async>(window, Later(true), QEvent::KeyRelease, key, modifiers,
                                                  text);
}

void Type(QWidget* control, const QString& text)
{
    for (const QChar c : text) {
        // Qt::Key codes for letters are the upper-case character codes, so 'a' is sent as
        // Qt::Key_A with text "a"; other characters use their own code.
        const int code = c.isLetter() ? c.toUpper().unicode() : c.unicode();
        Key(control, Qt::Key(code), Qt::NoModifier, QString(c));
    }
}

void CloseBox(QWidget* window)
{
    QWindowSystemInterface::handleCloseEvent<Async>(WindowOf(window));
}

bool Pending()
{
    return QWindowSystemInterfacePrivate::windowSystemEventsQueued() > 0;
}

} // namespace queued
