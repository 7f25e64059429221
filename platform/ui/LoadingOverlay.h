#pragma once
// A screen's busy cover while it reads what it shows: black at 30 % over the whole screen, taking
// every click, with a spinner and its label centred on a rounded box of the background colour.
//
// Threading: main thread only. It follows its screen's size; setShown() emits nothing.

#include <QWidget>

namespace platform::ui {

class ProgressView;

class LoadingOverlay : public QWidget {
public:
    /// Lies over `screen`, which owns it; hidden until shown.
    explicit LoadingOverlay(QWidget* screen);
    void setLabel(const QString& label);
    QString label() const;
    void setShown(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* box_;
    ProgressView* progress_;
};

} // namespace platform::ui
