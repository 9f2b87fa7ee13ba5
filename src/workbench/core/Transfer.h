#pragma once
// The rules of "Write Configuration to devices" that need no window: which
// group a stored value names, the progress positions, when a silent
// controller is worth a question and what the closing box says. The six
// device settings are the device panel's (DeviceSettings, with their model
// defaults).

#include <string>

namespace workbench {

// DALI group 0..15 named by a stored group item (1..16), or -1 for none
// (0, -1 and any other value).
int TargetGroup(int storedGroupItem);

// A scene key's level meaning "not in the scene".
inline constexpr int SceneNotUsed = 255;

// Position of the progress bar at step n of the run: short addresses are
// steps 0..63, push-button entries follow, then timer entries.
int TransferProgress(int step, int buttonEntries, int timerEntries);

// Decides when the user is asked whether to stop a run whose controller has
// fallen silent or answers only now and then. Each unanswered command costs
// about two seconds, so the first question comes after a few unanswered in
// a row, or after many unanswered since the run began, answered ones in
// between or not (a controller answering one command in three never leaves
// three in a row). Once the user chose to go on, going on must not commit
// the user to waiting out the whole rest of the run, nor may the question
// come back every few commands: the next one comes after many unanswered
// since the last.
class SilenceWatch {
  public:
    static constexpr int FirstAsk = 3;       // unanswered in a row before the first question
    static constexpr int AskAgainAfter = 20; // unanswered since the start or the last question

    void Answered() { inARow_ = 0; }
    // A sent command got no answer; true when the user is to be asked now.
    bool Unanswered();

  private:
    bool asked_ = false;
    int inARow_ = 0;
    int sinceAsked_ = 0; // since the run began, or since the last question
};

// What kept a run from writing everything.
struct TransferShortfall {
    int unanswered = 0;        // sent and not answered
    int refused = 0;           // refused by the frame builder, never sent
    int entriesNotWritten = 0; // rejected by the entry's own checks
};

// The closing box's text, or the empty text when nothing fell short.
std::string IncompleteTransferText(const TransferShortfall& shortfall);

} // namespace workbench
