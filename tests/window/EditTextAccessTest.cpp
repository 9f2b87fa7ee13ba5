// What a screen reader reads of the program's one-line edits: the character,
// word, sentence, line or paragraph at, before and after an offset.

#include "Fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// A query that spins never returns: the run ends with a message instead of
// waiting for the suite's timeout.
class Deadline {
  public:
    // The watch thread waits up to the limit for done_ and ends the whole process with exit code 1
    // if it is not set by then.
    explicit Deadline(std::chrono::seconds limit)
        : watch_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!ended_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fputs("a text query of an edit did not return\n", stderr);
                  std::_Exit(1);
              }
          })
    {
    }
    ~Deadline()
    {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        watch_.join();
    }
    // The thread captures this, so a copy would leave it pointing at the wrong object.
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    // Declared last, so the mutex, the condition variable and done_ are built before the thread
    // that uses them starts.
    std::thread watch_;
};

// The six boundary kinds that every offset is asked about.
constexpr QAccessible::TextBoundaryType kKinds[] = {
    QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
    QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary};

struct Piece {
    QString text;
    // -2 differs from the -1 the interface gives for offsets out of range, so an end it never set
    // is visible in a failure.
    int start = -2;
    int end = -2;
    bool operator==(const Piece&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Piece& piece)
{
    return out << '"' << piece.text.toStdString() << "\" [" << piece.start << ", " << piece.end << ')';
}

enum class Near { Before, At, After };

// Each query fills both ends through the pointers and returns the text between them.
Piece Ask(QAccessibleTextInterface* text, Near near, int offset, QAccessible::TextBoundaryType kind)
{
    Piece piece;
    switch (near) {
    case Near::Before: piece.text = text->textBeforeOffset(offset, kind, &piece.start, &piece.end); break;
    case Near::At: piece.text = text->textAtOffset(offset, kind, &piece.start, &piece.end); break;
    case Near::After: piece.text = text->textAfterOffset(offset, kind, &piece.start, &piece.end); break;
    }
    return piece;
}

QAccessibleTextInterface* TextOf(QLineEdit* edit)
{
    // Gives null if there is no accessible interface or if it offers no text interface.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(edit);
    return face ? face->textInterface() : nullptr;
}

// Every kind at every offset of the edit's text: a piece of it that holds the
// offset, with its neighbours on either side; outside the text, nothing.
void ExpectEveryPieceAnswered(QLineEdit* edit)
{
    QAccessibleTextInterface* text = TextOf(edit);
    ASSERT_NE(text, nullptr) << edit->objectName().toStdString();
    const QString all = edit->text();
    const int length = int(all.size());
    const std::string where = edit->objectName().toStdString() + " \"" + all.toStdString() + "\"";
    for (QAccessible::TextBoundaryType kind : kKinds) {
        // Offsets just outside the text, on either side, must give empty text with both ends at
        // -1.
        for (int offset : {-1, length + 1})
            for (Near near : {Near::Before, Near::At, Near::After})
                EXPECT_EQ(Ask(text, near, offset, kind), (Piece{QString(), -1, -1})) << where << " at " << offset;
        for (int offset = 0; offset <= length; ++offset) {
            const std::string at = where + " kind " + std::to_string(kind) + " at " + std::to_string(offset);
            const Piece here = Ask(text, Near::At, offset, kind);
            const Piece before = Ask(text, Near::Before, offset, kind);
            const Piece after = Ask(text, Near::After, offset, kind);
            for (const Piece& piece : {here, before, after}) {
                // Every piece lies within the text, and its text is exactly the slice between its
                // ends.
                EXPECT_TRUE(0 <= piece.start && piece.start <= piece.end && piece.end <= length) << at << piece;
                EXPECT_EQ(piece.text, all.mid(piece.start, piece.end - piece.start)) << at;
            }
            // Only the caret after the last character stands on no character.
            const bool onNothing = length == 0 || (kind == QAccessible::CharBoundary && offset == length);
            EXPECT_EQ(here.text.isEmpty(), onNothing) << at;
            if (!onNothing) {
                // The piece at the offset contains it. At the end of the text it may end there
                // instead, as the word at 5 in "ab cd" is "cd" from 3 to 5.
                EXPECT_TRUE(here.start <= offset && (offset < here.end || offset == length)) << at;
            }
            if (!before.text.isEmpty()) {
                // The piece before ends where the piece at begins, or at the text's end when the
                // caret stands on nothing.
                EXPECT_EQ(before.end, onNothing ? length : here.start) << at;
            }
            if (!after.text.isEmpty()) {
                // The piece after begins where the piece at ends.
                EXPECT_EQ(after.start, here.end) << at;
            }
        }
    }
}

class EditTextAccess : public ToolTest {};

// The caret after the last character, where a screen reader asks after
// typing, among the offsets: every edit answers at once, the main window's
// and the dialogs' alike.
TEST_F(EditTextAccess, EveryEditAnswersEveryKindAtEveryOffset)
{
    StartTool();
    // A query that never returns ends the run after 20 seconds.
    const Deadline deadline(std::chrono::seconds(20));
    changeId->Edit1->setText(QStringLiteral("FF80"));
    int edits = 0;
    for (QWidget* control : QApplication::allWidgets()) {
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            ExpectEveryPieceAnswered(edit);
            ++edits;
        }
    }
    // More edits than the main window holds, so the dialogs' edits were checked too.
    EXPECT_GT(edits, main->findChildren<QLineEdit*>().size());
    // Texts with words, gaps and sentences, in a field that acts on no change.
    for (const char* sample : {"", "254", "ab cd", "0x01A2B3C4  ,x", "Hi there. Bye.", "end "}) {
        main->Edit4->setText(QString::fromLatin1(sample));
        ExpectEveryPieceAnswered(main->Edit4);
    }
}

TEST_F(EditTextAccess, PiecesAreTheWordsGapsAndSentencesAroundTheOffset)
{
    StartTool();
    const Deadline deadline(std::chrono::seconds(20));
    QAccessibleTextInterface* text = TextOf(main->Edit4);
    ASSERT_NE(text, nullptr);
    struct Case {
        const char* text;
        QAccessible::TextBoundaryType kind;
        Near near;
        int offset;
        Piece expected;
    };
    // A gap between words is a piece of its own, so the word at 2 in "ab cd" is the space from 2
    // to 3.
    const Case cases[] = {
        {"ab cd", QAccessible::WordBoundary, Near::At, 5, {"cd", 3, 5}},
        {"ab cd", QAccessible::WordBoundary, Near::Before, 5, {" ", 2, 3}},
        {"ab cd", QAccessible::WordBoundary, Near::After, 0, {" ", 2, 3}},
        {"ab cd", QAccessible::WordBoundary, Near::At, 2, {" ", 2, 3}},
        {"ab cd", QAccessible::WordBoundary, Near::After, 5, {"", 5, 5}},
        {"ab cd", QAccessible::CharBoundary, Near::At, 5, {"", 5, 5}},
        {"ab cd", QAccessible::CharBoundary, Near::Before, 5, {"d", 4, 5}},
        {"ab cd", QAccessible::CharBoundary, Near::Before, 0, {"", 0, 0}},
        {"Hi there. Bye.", QAccessible::SentenceBoundary, Near::At, 14, {"Bye.", 10, 14}},
        {"Hi there. Bye.", QAccessible::SentenceBoundary, Near::At, 0, {"Hi there. ", 0, 10}},
        {"Hi there. Bye.", QAccessible::SentenceBoundary, Near::Before, 14, {"Hi there. ", 0, 10}},
        {"254", QAccessible::LineBoundary, Near::At, 3, {"254", 0, 3}},
        {"254", QAccessible::ParagraphBoundary, Near::Before, 3, {"", 0, 0}},
        {"", QAccessible::WordBoundary, Near::At, 0, {"", 0, 0}},
    };
    for (const Case& c : cases) {
        main->Edit4->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(Ask(text, c.near, c.offset, c.kind), c.expected)
            << '"' << c.text << "\" kind " << c.kind << " at " << c.offset;
    }
}

// A password is read as the bullets the screen shows, never as its text.
TEST_F(EditTextAccess, APasswordIsNotReadOut)
{
    StartTool();
    QLineEdit secret;
    // A stand-alone edit in password mode, apart from the tool's own controls.
    secret.setEchoMode(QLineEdit::Password);
    secret.setText(QStringLiteral("hunter2 x"));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&secret);
    ASSERT_TRUE(face && face->textInterface());
    QAccessibleTextInterface* text = face->textInterface();
    EXPECT_EQ(face->text(QAccessible::Value), secret.displayText());
    EXPECT_TRUE(face->state().passwordEdit);
    const int length = text->characterCount();
    EXPECT_EQ(text->text(0, length), secret.displayText());
    for (QAccessible::TextBoundaryType kind : kKinds)
        for (int offset = 0; offset <= length; ++offset)
            EXPECT_FALSE(Ask(text, Near::At, offset, kind).text.contains(QLatin1String("hunter"))) << kind;
}

} // namespace
