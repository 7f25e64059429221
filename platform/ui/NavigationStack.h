#pragma once
// A stack of pages under a title bar: the top page's inline title in the middle, its leading items
// on the left (a back button first when a page lies below) and its trailing items on the right.
//
// Threading: main thread only. depthChanged() follows every push and pop.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace platform::ui {

class Button;

class NavigationStack : public QWidget {
    Q_OBJECT
public:
    /// `root` becomes the bottom page; the stack owns it.
    explicit NavigationStack(QWidget* root, QWidget* parent = nullptr);

    /// Puts `page` on top; the stack owns it until it is popped.
    void push(QWidget* page);
    /// Removes and deletes the top page; the root page stays.
    void pop();
    int depth() const;
    QWidget* topPage() const;
    QWidget* rootPage() const;

    /// Bar contents of one page of this stack; shown while the page is on top.
    void setTitle(QWidget* page, const QString& title);
    QString title(QWidget* page) const;
    /// The stack takes the items; earlier items of the page are deleted.
    void setLeadingItems(QWidget* page, const QList<QWidget*>& items);
    void setTrailingItems(QWidget* page, const QList<QWidget*>& items);
    /// Text of the back button (shown beside its chevron); empty shows the chevron alone.
    void setBackTitle(const QString& title);
    void setTint(const QColor& tint);

    /// The stack that holds `widget` in one of its pages, and that page; null when none.
    static NavigationStack* containing(const QWidget* widget, QWidget** page = nullptr);

signals:
    void depthChanged(int depth);

private:
    struct PageBar {
        QString title;
        QList<QPointer<QWidget>> leading;
        QList<QPointer<QWidget>> trailing;
    };

    void updateBar();
    void replaceItems(QList<QPointer<QWidget>>& current, QHBoxLayout* layout, const QList<QWidget*>& items);

    QStackedWidget* pages_;
    QLabel* titleLabel_;
    QHBoxLayout* leadingLayout_;
    QHBoxLayout* trailingLayout_;
    Button* backButton_;
    QHash<QWidget*, PageBar> bars_;
    QColor tint_;
};

} // namespace platform::ui
