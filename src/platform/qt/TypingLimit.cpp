#include "platform/qt/TypingLimit.h"

#include <QLineEdit>
#include <QValidator>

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
        shownLength_ = edit->text().size();
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString& text) { shownLength_ = text.size(); });
    }

    State validate(QString& input, int&) const override
    {
        if (!edit_->isUndoAvailable()) return Acceptable;
        // A longer text set by code may still be shortened.
        return input.size() <= maxLength_ || input.size() < shownLength_ ? Acceptable : Invalid;
    }

  private:
    QLineEdit* edit_;
    int maxLength_;
    qsizetype shownLength_ = 0;
};

} // namespace

void LimitTyping(QLineEdit* edit, int maxLength)
{
    edit->setValidator(new TypingLimitValidator(edit, maxLength));
}

} // namespace platform
