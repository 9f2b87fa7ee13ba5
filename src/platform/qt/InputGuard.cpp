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

void InputGuard::Forget()
{
    buttons_ = {};
    keys_ |= held_;
    touch_ = false;
    tablet_ = false;
}

bool InputGuard::InWindow(const QObject* receiver) const
{
    if (!window_) return false;
    // The window system hands its events to the window first, then to the control.
    if (receiver == window_->windowHandle()) return true;
    const auto* control = qobject_cast<const QWidget*>(receiver);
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

bool InputGuard::ForMenuBar(const QObject* receiver, const QKeyEvent* key) const
{
    // Alt alone puts the menu bar into keyboard mode; its keys then go to it.
    if (key->key() == Qt::Key_Alt && (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier) return true;
    const QObject* target = receiver;
    if (window_ && receiver == window_->windowHandle()) target = window_->focusWidget();
    return qobject_cast<const QMenuBar*>(target) != nullptr;
}

bool InputGuard::RepeatsIgnoredKey(const QKeyEvent* key) const
{
    const int code = key->key();
    return key->isAutoRepeat() ? keys_.contains(code)
                               : code == releasedKey_ && key->timestamp() != 0 && key->timestamp() == releasedAt_;
}

bool InputGuard::KeyPress(QObject* receiver, QKeyEvent* key)
{
    const int code = key->key();
    const bool repeat = RepeatsIgnoredKey(key);
    releasedKey_ = 0;
    if (repeat) {
        keys_.insert(code);
        return Ignore(key, false);
    }
    if (!key->isAutoRepeat()) held_.insert(code);
    // A press anew: a release of an earlier one that never came is not awaited.
    keys_.remove(code);
    if (ForMenuBar(receiver, key) || !InWindow(receiver) || !guarding_()) return false;
    keys_.insert(code);
    return Ignore(key, true);
}

void InputGuard::KeepClosedInWait(QMenu* menu)
{
    if (!window_ || (liveTitle_ && menu->menuAction() == liveTitle_)) return;
    const QWidget* owner = menu->parentWidget();
    if (!owner || owner->window() != window_ || !guarding_()) return;
    if (ignored_) ignored_();
    // The show event comes before the menu is put on screen: kept off it,
    // and hidden as soon as its showing is done.
    menu->setAttribute(Qt::WA_DontShowOnScreen);
    QMetaObject::invokeMethod(
        menu,
        [menu] {
            menu->hide();
            menu->setAttribute(Qt::WA_DontShowOnScreen, false);
        },
        Qt::QueuedConnection);
}

bool InputGuard::eventFilter(QObject* receiver, QEvent* event)
{
    const auto guarding = [&] { return InWindow(receiver) && guarding_(); };
    switch (event->type()) {
    case QEvent::WindowBlocked:
    case QEvent::WindowDeactivate:
        if (window_ && receiver == window_) Forget();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        // A press anew: the release of an earlier one that never came is not awaited.
        buttons_ &= ~button;
        if (!guarding() || OnLiveTitle(receiver, event)) return false;
        buttons_ |= button;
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
    case QEvent::ShortcutOverride: {
        // Claimed as a plain key, so that no shortcut acts; the key is then ignored.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!RepeatsIgnoredKey(key) && (ForMenuBar(receiver, key) || !guarding())) return false;
        event->accept();
        return true;
    }
    case QEvent::KeyPress:
        return KeyPress(receiver, static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) held_.remove(key->key());
        if (!keys_.contains(key->key())) return false;
        if (!key->isAutoRepeat()) {
            keys_.remove(key->key());
            releasedKey_ = key->key();
            releasedAt_ = key->timestamp();
        }
        return Ignore(event, false);
    }
    case QEvent::Wheel:
        return guarding() && Ignore(event, true);
    case QEvent::TouchBegin:
        touch_ = false;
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
        tablet_ = false;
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
    case QEvent::Show:
        if (auto* menu = qobject_cast<QMenu*>(receiver)) KeepClosedInWait(menu);
        return false;
    default:
        return false;
    }
}

} // namespace platform
