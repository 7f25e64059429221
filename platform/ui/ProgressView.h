#pragma once
// An indeterminate spinner with an optional label under it.
//
// Threading: main thread only. The spinner turns only while visible.

#include <QWidget>

class QLabel;
class QTimer;

namespace platform::ui {

class ProgressView : public QWidget {
public:
    explicit ProgressView(const QString& label = {}, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    QString label() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Spinner;
    Spinner* spinner_;
    QLabel* label_;
};

} // namespace platform::ui
