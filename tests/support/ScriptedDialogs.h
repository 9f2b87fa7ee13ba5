#pragma once
// Dialogs for tests: every box is recorded and answered from a queue.

#include "platform/qt/Dialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct RecordedBox {
    std::string caption;
    std::string text;
    platform::MsgIcon icon;
    platform::MsgButtons buttons;
};

class ScriptedDialogs : public platform::Dialogs {
public:
    platform::MsgResult MessageBox(const std::string& text, const std::string& caption, platform::MsgIcon icon,
                                   platform::MsgButtons buttons) override;
    std::optional<std::string> RunFileDialog(const platform::FileDialogRequest& request) override;

    void Reset();

    std::vector<RecordedBox> boxes;
    std::deque<platform::MsgResult> answers;
    std::vector<platform::FileDialogRequest> fileRequests;
    std::deque<std::optional<std::string>> fileAnswers;
    // Runs while a box is "open", as a modal loop would let timers run; with
    // shownBy, just before the box opens, to arm timers that act in it.
    std::function<void()> whileBoxOpen;
    // When set, boxes are shown by it (real boxes, answered by their input)
    // and still recorded.
    platform::Dialogs* shownBy = nullptr;
};
