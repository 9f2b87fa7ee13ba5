#pragma once
// Small helpers of the entry panels for the window's drop-down lists.

#include "platform/core/TextConv.h"
#include "platform/qt/Latin1.h"
#include "workbench/UnitMain.h"

#include <QComboBox>

#include <initializer_list>
#include <string>
#include <utility>

// Kept in a namespace of their own: other panels may have helpers of the same name.
namespace workbench::entries {

// What a send says about a list without a choice.
inline constexpr const char* NoTime = "No time selected";
inline constexpr const char* NoAddress = "No DALI address selected";
inline constexpr const char* NoCommand = "No DALI command selected";

// The text of the chosen item, empty with none chosen.
inline std::string ChosenText(const QComboBox* list)
{
    return list->currentIndex() < 0 ? std::string() : platform::FromQ(list->currentText());
}

// The message for the first list without a choice, or nullptr when every
// list has one.
inline const char* FirstUnchosen(std::initializer_list<std::pair<const QComboBox*, const char*>> lists)
{
    for (const auto& [list, message] : lists)
        if (list->currentIndex() < 0) return message;
    return nullptr;
}

// A configuration message to the selected controller; nothing is awaited.
inline void SendConfigMessage(TFormMain& form, const dali::RadioPayload& payload)
{
    form.SendRadioTelegram(static_cast<uint8_t>(payload.size()), payload.data(), form.CurrentRemoteId());
}

} // namespace workbench::entries
