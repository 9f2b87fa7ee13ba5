#pragma once
// Adding and deleting list items from code as the class library does: the
// selection is the user's and code leaves it alone. Qt would select the first
// item added to an empty list and a neighbour of a deleted selected item.
// And a drop-down list that is sized without measuring all its items.

#include "platform/qt/Latin1.h"

#include <QComboBox>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace platform {

inline void AppendItem(QComboBox* list, const QString& text)
{
    const int selected = list->currentIndex();
    list->addItem(text);
    if (selected < 0) list->setCurrentIndex(-1);
}

// Selects item index from code, running no handler; an index outside the
// items leaves the list without a selection.
inline void SelectItem(QComboBox* list, int index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

// Replaces the items in one go and selects `selected` (-1: none); one insert,
// so a long list costs one layout.
inline void FillList(QComboBox* list, const std::vector<std::string>& items, int selected)
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& item : items)
        texts.append(ToQ(item));
    list->clear();
    list->addItems(texts);
    SelectItem(list, selected);
}

// Deleting the selected item leaves no selection; others keep theirs.
inline void DeleteItem(QComboBox* list, int index)
{
    const bool wasSelected = list->currentIndex() == index;
    list->removeItem(index);
    if (wasSelected) list->setCurrentIndex(-1);
}

// A drop-down list sized for texts the layout names instead of for all its
// items. QComboBox measures the text of every item for each of its two size
// hints, which for the main window's long lists was the largest share of the
// start; the open list still measures its items when the user opens it.
class DropDownList : public QComboBox {
  public:
    using QComboBox::QComboBox;

    // The closed list asks for room for the widest of these texts, as Qt asks
    // for its widest item. Without texts it measures its items as Qt does.
    void SetRoomFor(const QStringList& texts);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Opens only when the user may change the list: not during a wait,
    // whatever asks (a click, a key, an accessibility tool, code).
    void showPopup() override;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    QStringList room_;
    mutable QSize hint_; // invalid until measured in the current font and style
};

// The texts among `items` that can be the widest: one per pattern of letters
// and digit places, since the figures of a user-interface font share one width.
QStringList WidestCandidates(const QStringList& items);

} // namespace platform
