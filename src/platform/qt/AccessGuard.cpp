#include "platform/qt/AccessGuard.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSlider>
#include <QTextBoundaryFinder>
#include <QValidator>

#include <utility>
#include <vector>

namespace platform {

namespace {

std::function<bool(const QWidget*)> gCovers;
std::function<bool(const QWidget*)> gRefuses;

bool Refused(const QWidget* control)
{
    return gRefuses && gRefuses(control);
}

// Where a text's pieces of one kind begin and end, 0 and its length among
// them: characters, words and the gaps between them, sentences; a line or a
// paragraph of a one-line edit is its whole text.
std::vector<int> PieceBounds(const QString& text, QAccessible::TextBoundaryType type)
{
    const int length = int(text.size());
    std::vector<int> bounds{0};
    QTextBoundaryFinder::BoundaryType kind = QTextBoundaryFinder::Grapheme;
    switch (type) {
    case QAccessible::CharBoundary: kind = QTextBoundaryFinder::Grapheme; break;
    case QAccessible::WordBoundary: kind = QTextBoundaryFinder::Word; break;
    case QAccessible::SentenceBoundary: kind = QTextBoundaryFinder::Sentence; break;
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
    case QAccessible::NoBoundary:
        if (length > 0) bounds.push_back(length);
        return bounds;
    }
    QTextBoundaryFinder finder(kind, text);
    // The finder gives -1 past the end: only a step forward is taken.
    for (qsizetype at = finder.toNextBoundary(); at > bounds.back() && at <= length; at = finder.toNextBoundary()) {
        // A run of spaces or signs between two words is one gap, not one piece each.
        const bool edge = finder.boundaryReasons() &
                          (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem);
        if (kind != QTextBoundaryFinder::Word || edge || at == length) bounds.push_back(int(at));
    }
    if (length > 0 && bounds.back() != length) bounds.push_back(length);
    return bounds;
}

// The piece before (-1), at (0) or after (+1) an offset. The caret after the
// last character stands in the last word, sentence or line, but on no
// character. An offset outside the text is refused (-1, -1).
QString PieceNear(const QString& text, int offset, QAccessible::TextBoundaryType type, int step, int* start,
                  int* end)
{
    const int length = int(text.size());
    *start = *end = -1;
    if (offset < 0 || offset > length) return {};
    const std::vector<int> bounds = PieceBounds(text, type);
    const int pieces = int(bounds.size()) - 1;
    int piece = 0;
    while (piece < pieces && bounds[piece + 1] <= offset)
        ++piece;
    if (piece == pieces && type != QAccessible::CharBoundary) piece = pieces - 1;
    piece += step;
    if (piece < 0 || piece >= pieces) {
        *start = *end = piece < 0 ? 0 : length;
        return {};
    }
    *start = bounds[piece];
    *end = bounds[piece + 1];
    return text.mid(*start, *end - *start);
}

// An edit as Qt's own interface presents it, with every change of a guarded
// edit asked first. It reads out what the edit shows: a password's bullets.
class EditAccess : public QAccessibleWidget,
                   public QAccessibleTextInterface,
                   public QAccessibleEditableTextInterface {
  public:
    EditAccess(QLineEdit* edit, bool guarded)
        : QAccessibleWidget(edit, QAccessible::EditableText), guarded_(guarded)
    {
    }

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
        state.passwordEdit = Edit()->echoMode() != QLineEdit::Normal;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) return Shown();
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
    QString text(int start, int end) const override { return Shown().mid(start, end - start); }
    int characterCount() const override { return int(Shown().size()); }
    // Qt's own interface spins for ever on a word or sentence at the end of the text.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return PieceNear(Shown(), offset, type, -1, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return PieceNear(Shown(), offset, type, 0, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return PieceNear(Shown(), offset, type, 1, start, end);
    }
    QRect characterRect(int offset) const override
    {
        const QLineEdit* edit = Edit();
        const QFontMetrics metrics(edit->font());
        const QString text = Shown();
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
    // A password as the screen shows it: its bullets.
    QString Shown() const
    {
        return Edit()->echoMode() == QLineEdit::Normal ? Edit()->text() : Edit()->displayText();
    }
    void Change(const QString& text)
    {
        // Qt's own would change a read-only edit too.
        if (Edit()->isReadOnly() || (guarded_ && Refused(Edit()))) return;
        Edit()->setText(text);
    }

    const bool guarded_;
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
    if (!control) return nullptr;
    const bool guarded = gCovers && gCovers(control);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return new EditAccess(edit, guarded);
    if (auto* slider = qobject_cast<QSlider*>(control); slider && guarded) return new SliderAccess(slider);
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
