/*
 * Sends simulated input straight to widgets and returns only after the widget has handled it, so
 * it also works inside a nested wait. Clicks, keys and typing go through QTest. Releases and wheel
 * turns are built here and sent with QApplication::sendEvent. Screen-reader style actions go
 * through the widgets' QAccessibleInterface. The accessibility helpers report a missing interface
 * or item as a gtest failure and then return without acting.
 */
#include "UserInput.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

namespace user {

void Click(QWidget* control, QPoint at)
{
    // QTest clicks at the widget's middle when the point is the default null QPoint.
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, at);
}

void Press(QWidget* control, QPoint at)
{
    QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, at);
}

void Release(QWidget* control, QPoint at)
{
    // Sent as the window system sends it: QTest passes over a release whose
    // press it did not make itself.
    if (at.isNull()) at = control->rect().center();
    // The released button is Left and no buttons are held afterwards, matching a real release.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(control->mapToGlobal(at)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &release);
}

void DoubleClick(QWidget* control)
{
    QTest::mouseDClick(control, Qt::LeftButton);
}

QPoint RowPoint(QListWidget* list, int row)
{
    return list->visualItemRect(list->item(row)).center();
}

void Wheel(QWidget* control, int notches)
{
    const QPointF at = control->rect().center();
    // 120 is one notch in Qt's eighths of a degree, so -2 notches sends an angle delta of (0,
    // -240).
    QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(control, &wheel);
}

void Key(QWidget* control, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(control, key, modifiers);
}

void Type(QWidget* control, const QString& text)
{
    QTest::keyClicks(control, text);
}

void PressAccessibly(QAbstractButton* button)
{
    ActAccessibly(button, QAccessibleActionInterface::pressAction());
}

void ActAccessibly(QWidget* control, const QString& action)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    // ASSERT_TRUE returns from this void function on failure, so no action runs on a null
    // interface.
    ASSERT_TRUE(face && face->actionInterface());
    face->actionInterface()->doAction(action);
}

void ChooseMenuItemAccessibly(QMenu* menu, QAction* item)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu);
    ASSERT_TRUE(face);
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface* child = face->child(i);
        // Items are matched by accessible name against the action's text, and the first match is
        // pressed.
        if (child->text(QAccessible::Name) != item->text()) continue;
        ASSERT_TRUE(child->actionInterface());
        child->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        return;
    }
    FAIL() << "no item " << item->text().toStdString();
}

void ShowMenuAccessibly(QMenuBar* bar, QMenu* menu)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar);
    ASSERT_TRUE(face);
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface* child = face->child(i);
        // Menu-bar children are matched by object identity with the menu's own action, not by
        // title text.
        if (child->object() != menu->menuAction()) continue;
        ASSERT_TRUE(child->actionInterface());
        child->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        return;
    }
    FAIL() << "no title " << menu->title().toStdString();
}

void SetTextAccessibly(QWidget* edit, const QString& text)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(edit);
    ASSERT_TRUE(face);
    face->setText(QAccessible::Value, text);
}

void InsertTextAccessibly(QWidget* edit, int offset, const QString& text)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(edit);
    ASSERT_TRUE(face && face->editableTextInterface());
    face->editableTextInterface()->insertText(offset, text);
}

void SetValueAccessibly(QWidget* slider, int value)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(slider);
    ASSERT_TRUE(face && face->valueInterface());
    face->valueInterface()->setCurrentValue(value);
}

void ChooseMenuItem(QMenuBar* bar, QMenu* menu, QAction* item)
{
    // The title is clicked at the middle of its geometry in the bar, and the item at the middle of
    // its own geometry in the opened menu.
    Click(bar, bar->actionGeometry(menu->menuAction()).center());
    // A menu that did not open takes no click.
    if (menu->isVisible()) Click(menu, menu->actionGeometry(item).center());
}

void CloseBox(QWidget* window)
{
    // The window system's close request, as the close box makes it.
    window->windowHandle()->close();
}

} // namespace user
