#include "dali/RepeatedAnswers.h"

#include <gtest/gtest.h>

namespace {

using dali::RepeatedAnswers;
using std::chrono::milliseconds;
using std::chrono::seconds;

const RepeatedAnswers::Answer Yes{0x00, 0x38, 0x00, 0x00, 0xA9, 0x00, 0x01, 0xFF, 0x11};
const RepeatedAnswers::Answer No{0x00, 0x38, 0x00, 0x00, 0xA9, 0x00, 0x03, 0x00, 0x22};
const RepeatedAnswers::Answer OtherFrame{0x00, 0x30, 0x00, 0x00, 0xB5, 0x00, 0x02, 0x00, 0x33};

// An answer equal to one taken shortly before is held for a copy only once
// the link has shown that it repeats (a copy that echoed another frame), and
// only for as long as copies come and the link counts as repeating.
TEST(RepeatedAnswers, AnAnswerMayBeACopyOnlyOnALinkThatRepeats)
{
    const auto t0 = RepeatedAnswers::Clock::time_point{} + seconds(100);
    struct Case {
        const char* what;
        bool copySeen;             // a copy of Yes dropped 30 ms after it was taken
        RepeatedAnswers::Answer heard;
        milliseconds after;        // since Yes was taken
        bool mayBeCopy;
    };
    const Case cases[] = {
        {"clean link", false, Yes, milliseconds(40), false},
        {"repeating link, equal answer", true, Yes, milliseconds(40), true},
        {"repeating link, another answer", true, No, milliseconds(40), false},
        {"repeating link, equal answer after the copy window", true, Yes, milliseconds(200), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RepeatedAnswers answers;
        answers.Taken(Yes, t0);
        answers.Taken(OtherFrame, t0 + milliseconds(10));
        if (c.copySeen) answers.Dropped(Yes, t0 + milliseconds(30));
        EXPECT_EQ(answers.MayBeCopy(c.heard, t0 + c.after), c.mayBeCopy);
    }

    // A dropped answer that was never taken (another controller's, say) is no copy.
    RepeatedAnswers stranger;
    stranger.Taken(Yes, t0);
    stranger.Dropped(No, t0 + milliseconds(30));
    EXPECT_FALSE(stranger.MayBeCopy(Yes, t0 + milliseconds(40)));

    // The link counts as repeating for a while after its last copy.
    RepeatedAnswers lately;
    lately.Taken(Yes, t0);
    lately.Dropped(Yes, t0 + milliseconds(30));
    const auto later = t0 + RepeatedAnswers::RepeatingFor + seconds(1);
    lately.Taken(Yes, later);
    EXPECT_FALSE(lately.MayBeCopy(Yes, later + milliseconds(10)));
}

} // namespace
