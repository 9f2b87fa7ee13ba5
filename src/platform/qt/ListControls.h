#pragma once
// Adding and deleting list items from code as the class library does: the
// selection is the user's and code leaves it alone. Qt would select the first
// item added to an empty list and a neighbour of a deleted selected item.

#include <QComboBox>
#include <QString>

namespace platform {

inline void AppendItem(QComboBox* list, const QString& text)
{
    const int selected = list->currentIndex();
    list->addItem(text);
    if (selected < 0) list->setCurrentIndex(-1);
}

// Deleting the selected item leaves no selection; others keep theirs.
inline void DeleteItem(QComboBox* list, int index)
{
    const bool wasSelected = list->currentIndex() == index;
    list->removeItem(index);
    if (wasSelected) list->setCurrentIndex(-1);
}

} // namespace platform
