#include "platform/qt/InputGuard.h"

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace platform {

InputGuard::InputGuard(std::function<bool()> guarding, std::function<void()> ignored)
    : guarding_(std::move(guarding)), ignored_(std::move(ignored))
{
    QCoreApplication::instance()->installEventFilter(this);
}

InputGuard::~InputGuard()
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void InputGuard::SetWindow(QWidget* window)
{
    window_ = window;
}

void InputGuard::KeepLive(QAction* menuTitle)
{
    liveTitle_ = menuTitle;
}

bool InputGuard::InWindow(QObject* receiver) const
{
    if (!window_) return false;
    // The window system hands its events to the window first, then to the control.
    if (receiver == window_->windowHandle()) return true;
    const auto* control = qobject_cast<QWidget*>(receiver);
    if (!control) return false;
    const QWidget* top = control->window();
    if (top == window_) return true;
    // A drop-down list's popup belongs to its window; the menus' popups do
    // not: Close must stay live, and their other items start no handler.
    return top->windowType() == Qt::Popup && !qobject_cast<const QMenu*>(top) && top->parentWidget() &&
           top->parentWidget()->window() == window_;
}

bool InputGuard::OnLiveTitle(QObject* receiver, QEvent* event) const
{
    if (!liveTitle_) return false;
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    auto* control = qobject_cast<QWidget*>(receiver);
    QPoint local = at;
    if (!control) {
        control = window_->childAt(at);
        if (control) local = control->mapFrom(window_.data(), at);
    }
    const auto* bar = qobject_cast<QMenuBar*>(control);
    return bar && bar->actionAt(local) == liveTitle_;
}

bool InputGuard::Ignore(QEvent* event, bool press)
{
    if (press && ignored_) ignored_();
    if (event->type() == QEvent::Drop) {
        static_cast<QDropEvent*>(event)->setDropAction(Qt::IgnoreAction);
        event->ignore();
    } else {
        // Taken, so that no mouse event is made of an ignored touch or tablet press.
        event->accept();
    }
    return true;
}

bool InputGuard::eventFilter(QObject* receiver, QEvent* event)
{
    const auto guarding = [&] { return InWindow(receiver) && guarding_(); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (!guarding() || OnLiveTitle(receiver, event)) return false;
        buttons_ |= static_cast<QMouseEvent*>(event)->button();
        return Ignore(event, true);
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        if (!buttons_ || !InWindow(receiver)) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::MouseButtons ours = buttons_ & (mouse->buttons() | mouse->button());
        // A button let go meanwhile (outside the window, say) is no longer ours.
        buttons_ &= mouse->buttons() | mouse->button();
        if (!ours) return false;
        if (event->type() == QEvent::MouseButtonRelease) buttons_ &= ~mouse->button();
        return Ignore(event, false);
    }
    case QEvent::ShortcutOverride:
        // Claimed as a plain key, so that no shortcut acts; the key is then ignored.
        if (!guarding()) return false;
        event->accept();
        return true;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (keys_.contains(key->key()) && key->isAutoRepeat()) return Ignore(event, false);
        if (!guarding()) return false;
        keys_.insert(key->key());
        return Ignore(event, true);
    }
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!keys_.contains(key->key())) return false;
        if (!key->isAutoRepeat()) keys_.remove(key->key());
        return Ignore(event, false);
    }
    case QEvent::Wheel:
        return guarding() && Ignore(event, true);
    case QEvent::TouchBegin:
        if (!guarding()) return false;
        touch_ = true;
        return Ignore(event, true);
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (!touch_ || !InWindow(receiver)) return false;
        if (event->type() != QEvent::TouchUpdate) touch_ = false;
        return Ignore(event, false);
    case QEvent::TabletPress:
        if (!guarding()) return false;
        tablet_ = true;
        return Ignore(event, true);
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        if (!tablet_ || !InWindow(receiver)) return false;
        if (event->type() == QEvent::TabletRelease) tablet_ = false;
        return Ignore(event, false);
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (!guarding()) return false;
        event->ignore();
        return true;
    case QEvent::Drop:
        return guarding() && Ignore(event, true);
    default:
        return false;
    }
}

} // namespace platform
