#pragma once
// Horizontally paged content with page-index dots: swipe (drag) or arrow keys move one page; the
// page that comes to rest becomes the current one.
//
// Threading: main thread only. currentIndexChanged() is emitted when the selection changes, by
// setCurrentIndex() at once (the scroll animation follows) or by a drag once its page is chosen.

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace platform::ui {

class PagedView : public QWidget {
    Q_OBJECT
public:
    explicit PagedView(QWidget* parent = nullptr);

    /// Adds a page at the end; the view owns it.
    void addPage(QWidget* page);
    int count() const { return static_cast<int>(pages_.size()); }
    QWidget* page(int index) const { return pages_.value(index); }

    int currentIndex() const { return current_; }
    /// Selects a page (clamped to the pages there are) and scrolls to it, animated or at once.
    void setCurrentIndex(int index, bool animated = true);

    /// Colour of the current page's dot.
    void setTint(const QColor& tint);

signals:
    void currentIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placePages();
    void scrollTo(qreal position, bool animated);

    QList<QPointer<QWidget>> pages_;
    int current_ = 0;
    qreal position_ = 0; // in pages; fractional while scrolling
    QVariantAnimation* animation_;
    QColor tint_;
    std::optional<QPointF> dragStart_;
    qreal dragStartPosition_ = 0;
};

} // namespace platform::ui
