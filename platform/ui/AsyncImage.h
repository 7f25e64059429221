#pragma once
// One remote image shown by a widget (a player's channel logo, a cover): the image at an address,
// fitted into the widget keeping its aspect ratio and faded in over 0.4 s as it arrives; a
// placeholder symbol until then, on failure, and for an empty or unusable address. List rows do not
// use this widget: they paint images through RowDelegate::paintImage().
//
// Threading: main thread only.
//
// The load starts when the widget is shown with an address and is given up when the widget is hidden,
// destroyed or given another address; an image already in the cache shows at once, without fading.

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace platform::ui {

class ImageCache;

class AsyncImage : public QWidget {
public:
    explicit AsyncImage(QWidget* parent = nullptr);
    ~AsyncImage() override;

    /// Shows the image at `url`; an empty or unusable address shows the placeholder alone.
    void setUrl(const QUrl& url);
    QUrl url() const { return url_; }
    /// The symbol shown until the image is there, centred at `pixelSize` in `color`.
    void setPlaceholder(const QString& symbol, int pixelSize, const QColor& color);
    /// Corners of the image's clip; 0 for none. The radius applies to the fitted image.
    void setCornerRadius(qreal radius);
    /// Space between the widget's edges and the image.
    void setImageInsets(const QMargins& insets);
    /// The cache to load through; by default the one of the window's environment. Not owned.
    void setImageCache(ImageCache* cache);
    /// Whether the image is shown (fully or fading in).
    bool hasImage() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ImageCache* cache() const;
    QSize pixelSize() const;
    void requestImage();
    void releaseImage();

    QUrl url_;
    QString placeholderSymbol_ = QStringLiteral("tv.fill");
    int placeholderPixelSize_ = 24;
    QColor placeholderColor_;
    qreal cornerRadius_ = 0;
    QMargins insets_;
    mutable QPointer<ImageCache> cache_;
    bool requested_ = false;
    QTimer fadeTimer_;
};

} // namespace platform::ui
