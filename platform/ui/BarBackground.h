#pragma once
// The background of title and tab bars: the bar colour and a hairline on one edge. Main thread only.

#include <QWidget>

namespace platform::ui {

class BarBackground : public QWidget {
public:
    /// `hairline` is Qt::TopEdge or Qt::BottomEdge.
    BarBackground(const QString& objectName, int height, Qt::Edge hairline, QWidget* parent);
    /// A bar continued by another one (a title bar over its search strip) draws no hairline.
    void setHairlineVisible(bool visible);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Edge hairline_;
    bool hairlineVisible_ = true;
};

} // namespace platform::ui
