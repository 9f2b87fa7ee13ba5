#pragma once
// An edit's maximum length as the class library knows it: it limits what the
// user types or pastes, while code may set a text of any length. (Qt's own
// maxLength also cuts texts set from code.)

class QLineEdit;

namespace platform {

// The user cannot make the text longer than maxLength characters: of what
// the user types or pastes, the characters that fit are kept. Taking
// characters out of a longer text set from code stays possible.
void LimitTyping(QLineEdit* edit, int maxLength);

} // namespace platform
