#pragma once
// A list box whose OnClick runs as the class library's does: on every change
// of the selection the user makes (a click, the arrow keys, dragging onto an
// item) and on a click on the item already selected; not when code selects.
// (Qt's itemClicked follows the mouse only, currentRowChanged code too.)

#include <QListWidget>

#include <functional>

namespace platform {

class ListBox : public QListWidget {
  public:
    explicit ListBox(QWidget* parent = nullptr);

    std::function<void()> OnClick;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void RowChanged();
    void Click();

    // Inside the handling of the user's key or mouse event.
    bool byUser_ = false;
    // The selection moved since the mouse button went down.
    bool movedSincePress_ = false;
    // The left button went down on this list and is not up yet.
    bool pressed_ = false;
};

} // namespace platform
