#pragma once
// Small helpers of the entry panels for the window's drop-down lists.

#include "platform/core/TextConv.h"
#include "platform/qt/Latin1.h"
#include "workbench/UnitMain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Kept in a namespace of their own: other panels may have helpers of the same name.
namespace workbench::entries {

// Selects item index from code, running no handler; an index outside the
// items leaves the list without a selection.
inline void SelectItem(QComboBox* list, int index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

// Replaces the items in one go and selects `selected` (-1: none).
inline void FillList(QComboBox* list, const std::vector<std::string>& items, int selected)
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& item : items)
        texts.append(platform::ToQ(item));
    list->clear();
    list->addItems(texts);
    SelectItem(list, selected);
}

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
