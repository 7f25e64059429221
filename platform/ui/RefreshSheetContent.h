#pragma once
// The content of a refresh-all sheet: while the run works, a title, a bar, a progress line and a
// running count; when it is done, a checkmark, a title, the summary and a full-width Close button.
// Its owner turns its state into texts in sync() and shows one face at a time; what Close does is
// the owner's.
//
// Threading: main thread only. The show calls emit nothing; the Close button's clicked() is the user's.

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace platform::ui {

class Button;
class ProgressBar;

class RefreshSheetContent : public QWidget {
public:
    enum class Face { nothing, working, done };

    /// The children are named `objectNamePrefix` followed by "WorkingTitle", "ProgressBar", "Progress",
    /// "Count", "DoneTitle", "Summary" and "Close". Shows nothing until told.
    explicit RefreshSheetContent(const QString& objectNamePrefix, QWidget* parent = nullptr);

    /// The face of an idle run: empty.
    void showNothing();
    /// The title (headline), the bar at `processed` of `total` in the accent, the progress line
    /// (subheadline, secondary, digits of equal width) and the running count (title 3, semibold).
    void showWorking(const QString& title, qint64 processed, qint64 total, const QString& progress, const QString& count);
    /// The checkmark (44 pt, accent), the title (headline), the summary (subheadline, secondary) and
    /// the Close button titled `close`: bordered prominent in the accent, full width, at least 44 high.
    void showDone(const QString& title, const QString& summary, const QString& close);

    Face face() const;
    QPushButton* closeButton() const;

protected:
    /// Shows the face of the owner's state. Runs again each time the content is shown: it is made
    /// before it is placed in its window, whose locale its texts then follow.
    virtual void sync() = 0;
    void showEvent(QShowEvent* event) override;

private:
    QStackedWidget* pages_;
    QLabel* workingTitle_;
    ProgressBar* bar_;
    QLabel* progress_;
    QLabel* count_;
    QLabel* doneTitle_;
    QLabel* summary_;
    Button* close_;
};

} // namespace platform::ui
