#include "platform/qt/TypingLimit.h"

#include <QLineEdit>
#include <QValidator>

#include <algorithm>

namespace platform {

namespace {

// Checks what the user does to the text. setText runs the validator too, but
// it clears the undo history first, which no user edit does; a text set by
// code is taken as it is, since a rejected one would leave the edit
// accepting the next keystroke unchecked.
class TypingLimitValidator : public QValidator {
  public:
    TypingLimitValidator(QLineEdit* edit, int maxLength)
        : QValidator(edit), edit_(edit), maxLength_(maxLength)
    {
        shown_ = edit->text();
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { shown_ = text; });
    }

    State validate(QString& input, int& pos) const override
    {
        if (!edit_->isUndoAvailable() || input.size() <= maxLength_) return Acceptable;
        // The user put text in at the cursor: input is the shown text with a
        // part between head and tail replaced. Of the text put in, the
        // characters that fit are kept and the rest dropped, as a paste does;
        // a text longer than the limit set by code leaves room for none.
        const QString tail = input.mid(pos);
        if (!shown_.endsWith(tail)) return Invalid;
        qsizetype head = 0;
        const qsizetype headMax = std::min<qsizetype>(pos, shown_.size() - tail.size());
        while (head < headMax && input[head] == shown_[head])
            ++head;
        const qsizetype room = std::max<qsizetype>(0, maxLength_ - head - tail.size());
        const qsizetype kept = std::min<qsizetype>(room, pos - head);
        const QString result = input.left(head + kept) + tail;
        // Nothing changed after all: let the edit undo the keystroke itself,
        // which keeps its undo history.
        if (result == shown_) return Invalid;
        input = result;
        pos = int(head + kept);
        return Acceptable;
    }

  private:
    QLineEdit* edit_;
    int maxLength_;
    QString shown_;
};

} // namespace

void LimitTyping(QLineEdit* edit, int maxLength)
{
    edit->setValidator(new TypingLimitValidator(edit, maxLength));
}

} // namespace platform
