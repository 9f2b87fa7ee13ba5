/*
 * Turns a control's key releases into calls to a handler. OnKeyUp makes a filter owned by the
 * control, so it lives and dies with it. The filter only watches presses, focus loss and releases
 * and lets every event through. A release of Enter reaches the handler only if the same control
 * saw Enter pressed and has kept the focus since.
 */
#include "platform/qt/KeyUp.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace platform {

namespace {

bool IsEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

class KeyUpFilter : public QObject {
  public:
    KeyUpFilter(QWidget* control, KeyUpHandler handler) : QObject(control), handler_(std::move(handler))
    {
        control->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (IsEnter(static_cast<QKeyEvent*>(event))) enterPressed_ = true;
            break;
        case QEvent::FocusOut:
            // With the focus gone, a later release of Enter belongs to a press made elsewhere.
            enterPressed_ = false;
            break;
        case QEvent::KeyRelease:
            Released(static_cast<QKeyEvent*>(event));
            break;
        default:
            break;
        }
        return false;
    }

  private:
    void Released(const QKeyEvent* event)
    {
        // A held key repeats its press; only the last release counts.
        if (event->isAutoRepeat()) return;
        int key = event->key();
        if (IsEnter(event)) {
            if (!enterPressed_) return;
            enterPressed_ = false;
            // Return and keypad Enter both reach the handler as 13.
            key = VkReturn;
        }
        handler_(key, event->modifiers());
    }

    KeyUpHandler handler_;
    bool enterPressed_ = false;
};

} // namespace

void OnKeyUp(QWidget* control, KeyUpHandler handler)
{
    // The filter's parent is the control, which deletes it.
    new KeyUpFilter(control, std::move(handler));
}

} // namespace platform
