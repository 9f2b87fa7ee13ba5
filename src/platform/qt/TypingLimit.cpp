#include "platform/qt/TypingLimit.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <optional>

namespace platform {

namespace {

// Checks what the user does to the text. setText runs the validator too, but
// it clears the undo history first, which no user edit does; a text set by
// code is taken as it is, since a rejected one would leave the edit
// accepting the next keystroke unchecked.
//
// An input too long for the limit is refused as a whole, and the part of it
// that fits is put in afterwards as an edit of its own: a text the validator
// changed would replace the edit's text and its undo history, so that Ctrl+Z
// could not take the paste back.
class TypingLimitValidator : public QValidator {
  public:
    TypingLimitValidator(QLineEdit* edit, int maxLength)
        : QValidator(edit), edit_(edit), maxLength_(maxLength)
    {
        shown_ = edit->text();
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { shown_ = text; });
        // What fits goes in before anything else reaches the edit, or on the
        // event loop's next turn.
        edit->installEventFilter(this);
        fit_.setSingleShot(true);
        fit_.setInterval(0);
        connect(&fit_, &QTimer::timeout, this, [this] { PutInWhatFits(); });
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
        // Everything put in fits: a deletion, or a text set by code shortened.
        if (kept == pos - head) return Acceptable;
        const qsizetype replaced = shown_.size() - head - tail.size();
        // Nothing changes after all: the edit undoes the keystroke itself.
        if (kept == 0 && replaced == 0) return Invalid;
        fitting_ = Fitting{shown_, int(head), int(replaced), input.mid(head, kept)};
        fit_.start();
        return Invalid;
    }

    bool eventFilter(QObject*, QEvent*) override
    {
        PutInWhatFits();
        return false;
    }

  private:
    struct Fitting {
        QString before; // the text the refused input was made on
        int head;
        int replaced;
        QString kept;
    };

    void PutInWhatFits()
    {
        if (!fitting_) return;
        const Fitting f = *std::move(fitting_);
        fitting_.reset();
        fit_.stop();
        if (edit_->text() != f.before) return;
        // A move of the cursor starts an undo step of its own, as a paste's does.
        const int elsewhere = f.head > 0 ? 0 : int(f.before.size());
        if (elsewhere != edit_->cursorPosition()) edit_->setCursorPosition(elsewhere);
        edit_->setSelection(f.head, f.replaced);
        if (f.replaced == 0) edit_->setCursorPosition(f.head);
        edit_->insert(f.kept);
        // ... and what is typed next one more.
        const int end = edit_->cursorPosition();
        edit_->setCursorPosition(end > 0 ? end - 1 : int(edit_->text().size()));
        edit_->setCursorPosition(end);
    }

    QLineEdit* edit_;
    int maxLength_;
    QString shown_;
    mutable std::optional<Fitting> fitting_;
    mutable QTimer fit_;
};

} // namespace

void LimitTyping(QLineEdit* edit, int maxLength)
{
    edit->setValidator(new TypingLimitValidator(edit, maxLength));
}

} // namespace platform
