#pragma once
// The background of title and tab bars: the bar colour and a hairline on one edge. Main thread only.

#include <QWidget>

namespace platform::ui {

class BarBackground : public QWidget {
public:
    /// `hairline` is Qt::TopEdge or Qt::BottomEdge.
    BarBackground(const QString& objectName, int height, Qt::Edge hairline, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Edge hairline_;
};

} // namespace platform::ui
