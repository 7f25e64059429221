#pragma once
// The place of the native-ad card in the player's overlays: holds one card view, edge to edge.
// Main thread only.

#include <QPointer>
#include <QWidget>

class EmbeddedNativeAdView : public QWidget {
public:
    explicit EmbeddedNativeAdView(QWidget* parent = nullptr);

    /// Shows `view` filling the place; the view shown before is taken out (unparented and hidden,
    /// never deleted: its owner drops it). The same view again stays where it is; null leaves the
    /// place empty.
    void installAdView(QWidget* view);
    QWidget* adView() const { return adView_; }

private:
    QPointer<QWidget> adView_;
};
