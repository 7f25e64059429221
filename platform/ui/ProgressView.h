#pragma once
// Progress: a linear bar, and the busy view of sheets and screens (a spinner, or a bar with its
// percentage while the fraction is known, above an optional label).
//
// Threading: main thread only. The spinner turns only while visible. Setters emit nothing.

#include "platform/ui/Theme.h"

#include <QWidget>

#include <optional>

class QLabel;
class QTimer;

namespace platform::ui {

class LocalizedTexts;

/// A linear progress bar: a 4 pt capsule track with the done part in the tint (the accent unless set).
class ProgressBar : public QWidget {
public:
    explicit ProgressBar(QWidget* parent = nullptr);
    /// Shows `value` out of `total`; the done part is clamped to the track. A total of 0 or less shows none done.
    void setValue(double value, double total = 1.0);
    /// The done part, 0 to 1.
    double fraction() const { return fraction_; }
    void setTint(const QColor& tint);
    QSize sizeHint() const override { return {200, 4}; }
    QSize minimumSizeHint() const override { return {16, 4}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
    QColor tint_;
};

class ProgressView : public QWidget {
public:
    explicit ProgressView(const QString& label = {}, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    QString label() const;
    /// The label's text style (body unless set); it always draws in the secondary colour.
    void setLabelStyle(TextStyle style);

    /// Shows the bar at `fraction` (clamped to 0...1) with its percentage under it, 8 pt apart, in place of
    /// the spinner; none shows the spinner again. The bar takes the view's width.
    void setFraction(std::optional<double> fraction);
    std::optional<double> fraction() const { return fraction_; }
    /// The percentage caption while the bar shows (empty otherwise): the whole part of fraction × 100,
    /// filled into the default table's "%lld%" in the locale of the view's environment; caption font with
    /// digits of equal width, secondary colour.
    QString percentageText() const;
    /// The spinner's colour (the secondary text colour when none) and its size, 1 for 28 pt.
    void setSpinnerLook(std::optional<QColor> tint, double scale = 1.0);
    /// The space between the indicator and the label (8 pt unless set).
    void setSpacing(int spacing);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Spinner;
    void syncPercentage();

    Spinner* spinner_;
    QWidget* determinate_;
    ProgressBar* bar_;
    QLabel* percentage_;
    QLabel* label_;
    LocalizedTexts* texts_;
    std::optional<double> fraction_;
};

} // namespace platform::ui
