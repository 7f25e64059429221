#pragma once
// Pages chosen with a bottom tab bar (a symbol over a label per tab). An optional bottom inset sits
// between the page and the bar, shared by every tab (the main screen's banner).
//
// Threading: main thread only. currentChanged() is emitted only when the selection really changes,
// by a click or by setCurrentIndex().

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QVBoxLayout;
class QHBoxLayout;

namespace platform::ui {

class TabView : public QWidget {
    Q_OBJECT
public:
    explicit TabView(QWidget* parent = nullptr);

    /// Adds a page with its tab; returns its index. The view owns the page.
    int addTab(QWidget* page, const QString& label, const QString& symbol);
    void setTabLabel(int index, const QString& label);
    int count() const;
    QWidget* page(int index) const;
    /// The tab's button (object name "tab<index>"), for tests and accessibility.
    QWidget* tabButton(int index) const;

    int currentIndex() const { return current_; }
    /// Selects a tab; out-of-range indexes are ignored.
    void setCurrentIndex(int index);

    void setTint(const QColor& tint);

    /// Puts `inset` between the pages and the bar (the view owns it); null removes and deletes the
    /// inset in place, and the pages take the full height again.
    void setBottomInset(QWidget* inset);
    QWidget* bottomInset() const { return inset_; }

signals:
    void currentChanged(int index);

private:
    void syncButtons();

    QStackedWidget* pages_;
    QVBoxLayout* insetLayout_;
    QHBoxLayout* barLayout_;
    QList<class TabButton*> buttons_;
    QPointer<QWidget> inset_;
    QColor tint_;
    int current_ = 0;
};

} // namespace platform::ui
