#include "platform/qt/ListBox.h"

#include <QMouseEvent>

namespace platform {

namespace {

// Marks the handling of one user event.
class ByUser {
  public:
    explicit ByUser(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~ByUser() { flag_ = was_; }
    ByUser(const ByUser&) = delete;
    ByUser& operator=(const ByUser&) = delete;

  private:
    bool& flag_;
    bool was_;
};

} // namespace

ListBox::ListBox(QWidget* parent) : QListWidget(parent)
{
    connect(this, &QListWidget::currentRowChanged, this, [this] { RowChanged(); });
}

void ListBox::RowChanged()
{
    if (!byUser_) return;
    movedSincePress_ = true;
    Click();
}

void ListBox::Click()
{
    if (OnClick) OnClick();
}

void ListBox::keyPressEvent(QKeyEvent* event)
{
    ByUser user(byUser_);
    QListWidget::keyPressEvent(event);
}

void ListBox::mousePressEvent(QMouseEvent* event)
{
    ByUser user(byUser_);
    movedSincePress_ = false;
    pressed_ = event->button() == Qt::LeftButton;
    QListWidget::mousePressEvent(event);
}

void ListBox::mouseMoveEvent(QMouseEvent* event)
{
    ByUser user(byUser_);
    QListWidget::mouseMoveEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event)
{
    {
        ByUser user(byUser_);
        QListWidget::mouseReleaseEvent(event);
    }
    // A click on the item that was selected already; a release whose press
    // this list did not see is no click.
    const QModelIndex at = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && pressed_ && !movedSincePress_ && at.isValid() &&
        at.row() == currentRow())
        Click();
    if (event->button() == Qt::LeftButton) pressed_ = false;
    movedSincePress_ = false;
}

} // namespace platform
