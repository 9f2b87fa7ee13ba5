#pragma once
// The user's mouse, keys and accessibility actions, delivered at once to the
// control as the window system would deliver them: through the application,
// whose event filters see them. Made from inside a wait, they arrive during
// the wait.

#include <QPoint>
#include <QString>
#include <Qt>

class QAbstractButton;
class QAction;
class QListWidget;
class QMenu;
class QMenuBar;
class QWidget;

namespace user {

// A left click in the control (at its middle unless a point is given).
void Click(QWidget* control, QPoint at = QPoint());
// Only the press or only the release of a left click.
void Press(QWidget* control, QPoint at = QPoint());
void Release(QWidget* control, QPoint at = QPoint());
void DoubleClick(QWidget* control);
// The middle of a list box's line.
QPoint RowPoint(QListWidget* list, int row);
// The mouse wheel turned over a control by notches (negative: towards the user).
void Wheel(QWidget* control, int notches);
// A key pressed and released in the control.
void Key(QWidget* control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Each character typed as its key.
void Type(QWidget* control, const QString& text);
// The button's press action, as a screen reader or voice control runs it.
void PressAccessibly(QAbstractButton* button);
// A control's action (QAccessibleActionInterface's names) run the same way.
void ActAccessibly(QWidget* control, const QString& action);
// A menu's item pressed through the menu's accessibility interface, which
// reaches it whether the menu is open or not.
void ChooseMenuItemAccessibly(QMenu* menu, QAction* item);
// A menu bar's title asked to show its menu, as a screen reader does.
void ShowMenuAccessibly(QMenuBar* bar, QMenu* menu);
// An edit's whole text set, or text inserted into it, by such a tool.
void SetTextAccessibly(QWidget* edit, const QString& text);
void InsertTextAccessibly(QWidget* edit, int offset, const QString& text);
// A slider's value set by such a tool.
void SetValueAccessibly(QWidget* slider, int value);
// A menu's item chosen with the mouse: its title in the menu bar, then the item.
void ChooseMenuItem(QMenuBar* bar, QMenu* menu, QAction* item);
// The window's close box.
void CloseBox(QWidget* window);

} // namespace user
