#pragma once
// A status bar of fixed-width text panels, laid out left to right from x = 0
// so that other widgets can be placed exactly over a panel.

#include <QLabel>
#include <QStatusBar>

#include <string>
#include <vector>

namespace platform {

class PanelStatusBar : public QStatusBar {
    Q_OBJECT
public:
    PanelStatusBar(int panelCount, int panelWidth, QWidget* parent = nullptr);

    int PanelCount() const { return static_cast<int>(panels_.size()); }
    int PanelWidth(int index) const { return panels_.at(index)->width(); }
    void SetPanelText(int index, const std::string& text);
    std::string PanelText(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutPanels();
    std::vector<QLabel*> panels_;
};

} // namespace platform
