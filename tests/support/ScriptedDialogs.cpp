/*
 * Records each message box and file request, then answers it from the queues the test fills.
 */
#include "ScriptedDialogs.h"

using platform::MsgButtons;
using platform::MsgResult;

MsgResult ScriptedDialogs::MessageBox(const std::string& text, const std::string& caption, platform::MsgIcon icon,
                                      MsgButtons buttons)
{
    boxes.push_back({caption, text, icon, buttons});
    // The hook runs after recording, so it already sees the box in the list; a shownBy dialog then
    // answers, and the queue is left untouched.
    if (whileBoxOpen) whileBoxOpen();
    if (shownBy) return shownBy->MessageBox(text, caption, icon, buttons);
    if (!answers.empty()) {
        const MsgResult answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Unscripted: the answer that changes least.
    switch (buttons) {
    case MsgButtons::Ok: return MsgResult::Ok;
    case MsgButtons::OkCancel: return MsgResult::Cancel;
    case MsgButtons::YesNo: return MsgResult::No;
    case MsgButtons::YesNoCancel: return MsgResult::Cancel;
    }
    return MsgResult::Cancel;
}

std::optional<std::string> ScriptedDialogs::RunFileDialog(const platform::FileDialogRequest& request)
{
    fileRequests.push_back(request);
    // An empty queue answers as a cancelled dialog would; a queued nullopt does the same for a
    // single request.
    if (fileAnswers.empty()) return std::nullopt;
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

void ScriptedDialogs::Reset()
{
    boxes.clear();
    answers.clear();
    fileRequests.clear();
    fileAnswers.clear();
    whileBoxOpen = nullptr;
    shownBy = nullptr;
}
