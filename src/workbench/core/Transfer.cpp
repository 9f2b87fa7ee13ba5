/*
 * Helpers for the configuration transfer: the group a stored item names, the progress percentage,
 * when to ask about a silent controller, and the closing text.
 */
#include "workbench/core/Transfer.h"

namespace workbench {

int TargetGroup(int storedGroupItem)
{
    return storedGroupItem >= 1 && storedGroupItem <= 16 ? storedGroupItem - 1 : -1;
}

int TransferProgress(int step, int buttonEntries, int timerEntries)
{
    // The 64 short-address steps are added to the entries: step 32 with 10 buttons and 6 timers
    // gives 32*100/80 = 40.
    return step * 100 / (buttonEntries + timerEntries + 64);
}

bool SilenceWatch::Unanswered()
{
    ++inARow_;
    // Before the first question, three unanswered in a row are enough; after it, only twenty since
    // the last question.
    if (++sinceAsked_ < AskAgainAfter && (asked_ || inARow_ < FirstAsk)) return false;
    asked_ = true;
    inARow_ = 0;
    sinceAsked_ = 0;
    return true;
}

std::string IncompleteTransferText(const TransferShortfall& shortfall)
{
    std::string parts;
    auto add = [&parts](int count, const char* what) {
        if (count == 0) return;
        if (!parts.empty()) parts += ", ";
        parts += std::to_string(count) + what;
    };
    add(shortfall.unanswered, " command(s) without answer");
    add(shortfall.refused, " command(s) refused");
    add(shortfall.entriesNotWritten, " entries not written");
    return parts.empty() ? parts : "Configuration not completely written: " + parts;
}

} // namespace workbench
