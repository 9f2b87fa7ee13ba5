#pragma once
// A drop-down list sized for texts the layout names instead of for all its
// items. QComboBox measures the text of every item for each of its two size
// hints, which for the main window's long lists was the largest share of the
// start; the open list still measures its items when the user opens it.

#include <QComboBox>
#include <QStringList>

namespace platform {

class DropDownList : public QComboBox {
  public:
    using QComboBox::QComboBox;

    // The closed list asks for room for the widest of these texts, as Qt asks
    // for its widest item. Without texts it measures its items as Qt does.
    void SetRoomFor(const QStringList& texts);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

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
