#pragma once
// The placeholder card the player shows while nothing plays and no ad is ready, when the developer
// switch "debug_force_native_ad_card" is set: a badge, a title and a line of text on the left, a
// symbol on the right. Main thread only.

#include <QWidget>

class QLabel;

namespace platform::ui {
class DeferredSync;
class SymbolImage;
} // namespace platform::ui

/// The developer switch, read from the standard user defaults; no screen sets it.
inline const QString debugForceNativeAdCardKey = QStringLiteral("debug_force_native_ad_card");

class DebugNativeAdFallbackView : public QWidget {
    Q_OBJECT
public:
    explicit DebugNativeAdFallbackView(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();
    void layoutSubviews();

    QLabel* badge;
    QLabel* title;
    QLabel* subtitle;
    platform::ui::SymbolImage* icon;
    platform::ui::DeferredSync* sync = nullptr;
};
