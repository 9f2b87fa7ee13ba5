/*
 * Builds a top-level debug window with a toolbar, a traffic list in a stretching group box, and a
 * fixed-height panel holding the script list and its debug output. The toolbar button empties the
 * traffic list. Lines reach the traffic list through AddCommunicationLine. Scroll requests are
 * coalesced: RequestScroll records only the latest kind, PostScroll queues at most one zero-delay
 * timer while the window is visible, and ApplyScroll performs it. showEvent posts whatever is
 * still pending, and the lists' item-height style sheet is set once, at the first Polish event.
 */
#include "workbench/UnitDebugWindow.h"

#include "platform/qt/Application.h"
#include "platform/qt/Latin1.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TFormDebugWindow* FormDebugWindow = nullptr;

namespace {

// The TypeWriter hint lets Qt fall back to some monospace font when Courier New is absent. Uniform
// item sizes let the view take every row's height from one item instead of measuring each.
QListWidget* MakeFixedPitchList(QWidget* parent, const char* name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(12);
    list->setFont(font);
    list->setUniformItemSizes(true);
    list->setFrameShape(QFrame::NoFrame);
    return list;
}

} // namespace

// The Qt::Window flag makes this a separate top-level window even when an owner is given.
TFormDebugWindow::TFormDebugWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("FormDebugWindow"));
    setWindowTitle(QStringLiteral("FormDebugWindow"));
    resize(900, 640);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolButton1 = new QToolButton(ToolBar1);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setText(QStringLiteral("ToolButton1"));
    ToolBar1->addWidget(ToolButton1);
    layout->addWidget(ToolBar1);

    GroupBox1 = new QGroupBox(QStringLiteral("EnOceanCommunication"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* groupLayout = new QVBoxLayout(GroupBox1);
    groupLayout->setContentsMargins(2, 2, 2, 2);
    ListBoxEnOceanCommunication = MakeFixedPitchList(GroupBox1, "ListBoxEnOceanCommunication");
    groupLayout->addWidget(ListBoxEnOceanCommunication);
    // Stretch 1 gives the traffic list all the height left over after the toolbar and the 218 px
    // panel.
    layout->addWidget(GroupBox1, 1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(218);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    ListBoxScript = MakeFixedPitchList(Panel1, "ListBoxScript");
    ListBoxScriptDebugOut = MakeFixedPitchList(Panel1, "ListBoxScriptDebugOut");
    ListBoxScriptDebugOut->setFixedWidth(220);
    // The script list takes the panel's spare width, while the debug output stays at 220 px.
    panelLayout->addWidget(ListBoxScript, 1);
    panelLayout->addWidget(ListBoxScriptDebugOut);
    layout->addWidget(Panel1);

    connect(ToolButton1, &QToolButton::clicked, this,
            [this] { platform::Guarded([this] { ToolButton1Click(ToolButton1); }); });
}

void TFormDebugWindow::ToolButton1Click(QObject*)
{
    ListBoxEnOceanCommunication->clear();
}

void TFormDebugWindow::AddCommunicationLine(const std::string& line, bool scrollToEnd)
{
    ListBoxEnOceanCommunication->addItem(platform::ToQ(line));
    // This only records the request; the costly scroll happens later, at most once per turn of the
    // event loop.
    if (scrollToEnd) RequestScroll(Scroll::ToEnd);
}

void TFormDebugWindow::ScrollLastLineToTop()
{
    RequestScroll(Scroll::LastLineToTop);
}

void TFormDebugWindow::RequestScroll(Scroll scroll)
{
    // A newer request replaces an unapplied older one. For example, ToEnd followed by
    // LastLineToTop in the same turn applies only LastLineToTop.
    pendingScroll_ = scroll;
    if (isVisible()) PostScroll();
}

void TFormDebugWindow::PostScroll()
{
    // The flag keeps the timer queue to one entry. The lambda clears it before ApplyScroll, so a
    // request made afterwards can post again.
    if (scrollPosted_ || pendingScroll_ == Scroll::None) return;
    scrollPosted_ = true;
    // A zero-delay single shot runs once the current events are processed. With this as its
    // context, it is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        scrollPosted_ = false;
        ApplyScroll();
    });
}

void TFormDebugWindow::ApplyScroll()
{
    // If the window was hidden before the timer fired, pendingScroll_ is kept, and showEvent posts
    // it again.
    if (!isVisible()) return;
    QListWidget* list = ListBoxEnOceanCommunication;
    switch (pendingScroll_) {
    case Scroll::None:
        break;
    case Scroll::ToEnd:
        list->scrollToBottom();
        break;
    case Scroll::LastLineToTop:
        // On an empty list, item(count - 1) would be item(-1), which is null.
        if (list->count() > 0)
            list->scrollToItem(list->item(list->count() - 1), QAbstractItemView::PositionAtTop);
        break;
    }
    pendingScroll_ = Scroll::None;
}

bool TFormDebugWindow::event(QEvent* event)
{
    // The lines' height comes from a style sheet, whose machinery costs more
    // to set up than the rest of the window; it is set when the window is
    // polished, before it is first shown, rather than at every start.
    if (event->type() == QEvent::Polish && !styled_) {
        styled_ = true;
        for (QListWidget* list : {ListBoxEnOceanCommunication, ListBoxScript, ListBoxScriptDebugOut})
            list->setStyleSheet(QStringLiteral("QListWidget::item { height: 15px; }"));
    }
    return QWidget::event(event);
}

void TFormDebugWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // This follows the base showEvent, so isVisible() is true by the time the posted scroll runs.
    PostScroll();
}
