#include "platform/qt/InputHold.h"

#include <QAbstractEventDispatcher>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <utility>

namespace platform {

namespace {

using Queue = QWindowSystemInterfacePrivate;

template <class Event> std::unique_ptr<Queue::WindowSystemEvent> CopyAs(const Queue::WindowSystemEvent& event)
{
    return std::make_unique<Event>(static_cast<const Event&>(event));
}

// A copy of an input event to hold; nullptr for a kind this program never
// gets, which then goes on at once.
std::unique_ptr<Queue::WindowSystemEvent> Copy(const Queue::WindowSystemEvent& event)
{
    switch (event.type) {
    case Queue::Mouse:
        return CopyAs<Queue::MouseEvent>(event);
    case Queue::Wheel:
        return CopyAs<Queue::WheelEvent>(event);
    case Queue::Key:
        return CopyAs<Queue::KeyEvent>(event);
    case Queue::Touch:
        return CopyAs<Queue::TouchEvent>(event);
    case Queue::Enter:
        return CopyAs<Queue::EnterEvent>(event);
    case Queue::Leave:
        return CopyAs<Queue::LeaveEvent>(event);
    default:
        return nullptr;
    }
}

bool IsInput(const Queue::WindowSystemEvent& event)
{
    // The window system counts the close box as user input; it goes on.
    return (event.type & Queue::UserInputEvent) && event.type != Queue::Close;
}

} // namespace

// Every event of the window system's queue passes here on its way to the windows.
class InputHold::Handler : public QWindowSystemEventHandler {
  public:
    explicit Handler(std::function<bool()> holding) : holding_(std::move(holding)) {}

    bool sendEvent(Queue::WindowSystemEvent* event) override
    {
        if (!IsInput(*event)) return QWindowSystemEventHandler::sendEvent(event);
        if (holding_() || !held_.empty()) {
            if (std::unique_ptr<Queue::WindowSystemEvent> copy = Copy(*event)) {
                held_.push_back(std::move(copy));
                // Input that comes while nothing holds it any more goes
                // behind what was held: all of it back in the queue, in order.
                if (!holding_()) Release();
                return true;
            }
        }
        return QWindowSystemEventHandler::sendEvent(event);
    }

    void Release()
    {
        if (held_.empty()) return;
        for (auto it = held_.rbegin(); it != held_.rend(); ++it)
            Queue::windowSystemEventQueue.prepend(it->release());
        held_.clear();
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
    }

  private:
    std::function<bool()> holding_;
    std::vector<std::unique_ptr<Queue::WindowSystemEvent>> held_;
};

InputHold::InputHold(std::function<bool()> holding) : handler_(std::make_unique<Handler>(std::move(holding)))
{
    Queue::installWindowSystemEventHandler(handler_.get());
}

InputHold::~InputHold()
{
    Queue::removeWindowSystemEventhandler(handler_.get());
    // Whatever is still held goes back to the queue, which owns it from then on.
    handler_->Release();
}

void InputHold::Release()
{
    handler_->Release();
}

} // namespace platform
