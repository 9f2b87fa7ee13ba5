#pragma once
// An accessibility tool (a screen reader, voice control) changes an edit's
// text or a slider's value by calls, not by input events, so the input guard
// never sees them. The edits and sliders of the main window are therefore
// made accessible by interfaces of our own that ask before each change, and
// leave the control as it is when it is refused. Changes made from code are
// not touched.
//
// Every one-line edit of the program, in its dialogs too, reads through our
// interface: Qt's own spins for ever when asked for the word or sentence at
// the end of the text, where the caret stands after typing.

#include <functional>

class QWidget;

namespace platform {

// covers: whether a control is one whose changes are asked (asked once, when
// a tool first reaches it); refuses: whether a change asked of it now is
// refused. A second call replaces the first's functions; empty functions
// cover nothing.
void GuardAccessibleChanges(std::function<bool(const QWidget*)> covers,
                            std::function<bool(const QWidget*)> refuses);

} // namespace platform
