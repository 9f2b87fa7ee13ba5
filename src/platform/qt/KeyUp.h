#pragma once
// A control's OnKeyUp as the class library raises it: on the release of a
// key, with its virtual-key code (Enter as 13) and the modifiers held.
//
// A modal window that closes on a key press (a message box, the file dialog)
// leaves the key's release to the control that gets the focus back. So the
// release of Enter, the key that makes these edits act, counts only when the
// same control saw the press and kept the focus since.

#include <Qt>

#include <functional>

class QWidget;

namespace platform {

constexpr int VkReturn = 13;

using KeyUpHandler = std::function<void(int& key, Qt::KeyboardModifiers shift)>;

// Calls handler on every key release in control while control lives.
void OnKeyUp(QWidget* control, KeyUpHandler handler);

} // namespace platform
