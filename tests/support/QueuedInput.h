#pragma once
// The user's mouse and keys as the window system hands them to the program:
// put in its queue, and handled when the program next takes input from it.
// QTest's widget functions send their events straight to the widget and pass
// over the queue, so they cannot show what happens to input made while a
// handler waits.

#include <QPoint>
#include <QString>
#include <Qt>

class QComboBox;
class QListWidget;
class QWidget;

namespace queued {

// A left click in the control (at its middle unless a point is given).
void Click(QWidget* control, QPoint at = QPoint(-1, -1));
// Two clicks close enough in time to count as a double-click.
void DoubleClick(QWidget* control);
// The line of a list box clicked.
void ClickRow(QListWidget* list, int row);
// The mouse wheel turned over a control by notches (negative: towards the user).
void Wheel(QWidget* control, int notches);
// A key pressed and released in the window of control, which sends it to
// its focus; text is what the key types.
void Key(QWidget* control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = QString());
// Each character typed as its key.
void Type(QWidget* control, const QString& text);
// The window's close box.
void CloseBox(QWidget* window);

// Whether the window system still holds input not handed to the program.
bool Pending();

} // namespace queued
