#pragma once
// The first-run onboarding: three slides in a pager above one full-width button. The button moves
// on; on the last slide it finishes through onComplete. Every slide shown is reported.
// Main thread only.

#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>

class AnalyticsService;
class QLabel;

namespace platform::ui {
class Button;
class DeferredSync;
class PagedView;
} // namespace platform::ui

class WelcomeFlowView : public QWidget {
public:
    struct Slide {
        QUuid id = QUuid::createUuid();
        QString icon;    // system-symbol name
        QString title;   // key in table "Onboarding"
        QString message; // key in table "Onboarding"
    };

    static QList<Slide> defaultSlides();

    WelcomeFlowView(std::shared_ptr<AnalyticsService> analyticsService, std::function<void()> onComplete,
                    QWidget* parent = nullptr);

    /// Sends "onboarding_page_<index + 1>" for an index of a slide; nothing otherwise.
    void logPageShown(int index);
    /// The button's action: the next slide, or onComplete on the last one (once for this view).
    void advance();

    int currentPage() const { return currentPage_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void invalidate();
    void sync();

    QList<Slide> slides = defaultSlides();
    int currentPage_ = 0;
    std::shared_ptr<AnalyticsService> analyticsService;
    std::function<void()> onComplete;

    struct PageTexts {
        QLabel* title;
        QLabel* message;
    };
    platform::ui::PagedView* pager_;
    QList<PageTexts> pageTexts_;
    platform::ui::Button* nextButton_;
    platform::ui::DeferredSync* sync_;
    bool wasShown_ = false;
    bool didComplete_ = false;
};
