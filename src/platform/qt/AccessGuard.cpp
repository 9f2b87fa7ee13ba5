#include "platform/qt/AccessGuard.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSlider>
#include <QValidator>

#include <utility>

namespace platform {

namespace {

std::function<bool(const QWidget*)> gCovers;
std::function<bool(const QWidget*)> gRefuses;

bool Refused(const QWidget* control)
{
    return gRefuses && gRefuses(control);
}

// An edit as Qt's own interface presents it, with every change asked first.
class EditAccess : public QAccessibleWidget,
                   public QAccessibleTextInterface,
                   public QAccessibleEditableTextInterface {
  public:
    explicit EditAccess(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = Edit()->isReadOnly();
        state.editable = !state.readOnly;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) return Edit()->text();
        return QAccessibleWidget::text(kind);
    }

    void setText(QAccessible::Text kind, const QString& text) override
    {
        if (kind != QAccessible::Value) {
            QAccessibleWidget::setText(kind, text);
            return;
        }
        // As Qt's: a whole new value must be one the edit would take.
        QString value = text;
        int at = 0;
        if (const QValidator* validator = Edit()->validator();
            validator && validator->validate(value, at) != QValidator::Acceptable)
            return;
        Change(value);
    }

    // Text
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index != 0 || !Edit()->hasSelectedText()) return;
        *start = Edit()->selectionStart();
        *end = Edit()->selectionEnd();
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { Edit()->deselect(); }
    void setSelection(int, int start, int end) override { Edit()->setSelection(start, end - start); }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int start, int end) const override { return Edit()->text().mid(start, end - start); }
    int characterCount() const override { return int(Edit()->text().size()); }
    QRect characterRect(int offset) const override
    {
        const QLineEdit* edit = Edit();
        const QFontMetrics metrics(edit->font());
        const QString text = edit->text();
        const QRect area = edit->contentsRect().marginsRemoved(edit->textMargins());
        const QRect local(area.left() + metrics.horizontalAdvance(text.left(offset)), area.top(),
                          metrics.horizontalAdvance(text.mid(offset, 1)), area.height());
        return QRect(edit->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int) override { Edit()->setCursorPosition(start); }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

    // Editable text
    void deleteText(int start, int end) override { Change(Edit()->text().remove(start, end - start)); }
    void insertText(int offset, const QString& text) override { Change(Edit()->text().insert(offset, text)); }
    void replaceText(int start, int end, const QString& text) override
    {
        Change(Edit()->text().replace(start, end - start, text));
    }

  private:
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
    void Change(const QString& text)
    {
        // Qt's own would change a read-only edit too.
        if (Edit()->isReadOnly() || Refused(Edit())) return;
        Edit()->setText(text);
    }
};

// A slider's value, with every change asked first.
class SliderAccess : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit SliderAccess(QSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) return QString::number(Slider()->value());
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return Slider()->value(); }
    void setCurrentValue(const QVariant& value) override
    {
        if (!Refused(Slider())) Slider()->setValue(value.toInt());
    }
    QVariant maximumValue() const override { return Slider()->maximum(); }
    QVariant minimumValue() const override { return Slider()->minimum(); }
    QVariant minimumStepSize() const override { return Slider()->singleStep(); }

  private:
    QSlider* Slider() const { return static_cast<QSlider*>(widget()); }
};

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    auto* control = qobject_cast<QWidget*>(object);
    if (!control || !gCovers || !gCovers(control)) return nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return new EditAccess(edit);
    if (auto* slider = qobject_cast<QSlider*>(control)) return new SliderAccess(slider);
    return nullptr;
}

} // namespace

void GuardAccessibleChanges(std::function<bool(const QWidget*)> covers,
                            std::function<bool(const QWidget*)> refuses)
{
    static const bool installed = (QAccessible::installFactory(&Factory), true);
    (void)installed;
    gCovers = std::move(covers);
    gRefuses = std::move(refuses);
}

} // namespace platform
