#include "platform/qt/TypingLimit.h"

#include <QLineEdit>
#include <QValidator>

namespace platform {

namespace {

// Validators see only user input: setText bypasses them.
class TypingLimitValidator : public QValidator {
  public:
    TypingLimitValidator(QLineEdit* edit, int maxLength) : QValidator(edit), maxLength_(maxLength)
    {
        shownLength_ = edit->text().size();
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString& text) { shownLength_ = text.size(); });
    }

    State validate(QString& input, int&) const override
    {
        // A text set longer by code may still be shortened.
        return input.size() <= maxLength_ || input.size() < shownLength_ ? Acceptable : Invalid;
    }

  private:
    int maxLength_;
    qsizetype shownLength_ = 0;
};

} // namespace

void LimitTyping(QLineEdit* edit, int maxLength)
{
    edit->setValidator(new TypingLimitValidator(edit, maxLength));
}

} // namespace platform
