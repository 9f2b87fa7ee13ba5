#include "platform/qt/StatusBar.h"

#include "platform/qt/Latin1.h"

namespace platform {

PanelStatusBar::PanelStatusBar(int panelCount, int panelWidth, QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    setFixedHeight(24);
    for (int i = 0; i < panelCount; ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
        // A fixed size in both directions: a new text then repaints its panel
        // alone instead of asking the bar and the window for a new layout.
        panel->setFixedSize(panelWidth, height());
        panels_.push_back(panel);
    }
    LayoutPanels();
}

void PanelStatusBar::SetPanelText(int index, const std::string& text)
{
    panels_.at(index)->setText(ToQ(text));
}

std::string PanelStatusBar::PanelText(int index) const
{
    return FromQ(panels_.at(index)->text());
}

void PanelStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    LayoutPanels();
}

void PanelStatusBar::LayoutPanels()
{
    int left = 0;
    for (QLabel* panel : panels_) {
        panel->setGeometry(left, 0, panel->width(), height());
        left += panel->width();
    }
}

} // namespace platform
