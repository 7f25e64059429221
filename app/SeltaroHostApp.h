#pragma once
// The application: its window's root view, which shows the start-up progress, the start-up error,
// the lock screen, the onboarding or the main screen (MainScreenView); the start-up task that builds
// the container once per process; the tracking-consent request and the start of the ads.
// Main thread only.

#include "app/AppDelegate.h"
#include "app/AppDependencies.h"
#include "app/MainScreenView.h"
#include "app/StartupFlowViewModel.h"

#include <QCoroTask>
#include <QLocale>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class PreferencesRepository;

namespace platform::notifications {
class UserNotificationCenter;
}
namespace platform::ui {
class DeferredSync;
class Environment;
} // namespace platform::ui

class SeltaroHostApp : public QWidget {
public:
    /// Builds the container in the given documents directory; throws on failure.
    using DependencyBuilder = std::function<AppDependencies(const QString& documentsDirectory)>;

    /// The smallest window at which every screen stays usable, in every language.
    static constexpr QSize minimumWindowSize{360, 560};

    /// Taps on the notifications of `notificationCenter` open their channel (none: no taps); the
    /// guide's reminders go to it (none: the program's own).
    SeltaroHostApp(DependencyBuilder makeDependencies, platform::UserDefaults& standardDefaults, QWidget* parent = nullptr,
                   platform::notifications::UserNotificationCenter* notificationCenter = nullptr);
    ~SeltaroHostApp() override;

    /// The launch callback, then the root view; call once, before showing the window.
    void launch();

    QLocale resolvedLocale() const;
    QCoro::Task<void> buildDependencies();
    static QCoro::Task<void> startAdsOnLaunch(AppDependencies container);
    static QCoro::Task<void> startAdsAfterOnboarding(AppDependencies container);
    void handleUnlock();
    void completeOnboarding();
    void bumpLocaleRevision();

    // State, readable by tests.
    const std::optional<AppDependencies>& dependencies() const { return deps; }
    const QString& initializationError() const { return initError; }
    StartupFlowViewModel* startupFlowViewModel() const { return startupFlow; }
    bool pinPresented() const { return isPinPresented; }
    bool welcomePresented() const { return isWelcomePresented; }
    /// The main screen while it is shown; else null.
    MainScreenView* mainScreen() const { return mainScreen_; }
    platform::ui::Environment* environment() const { return environment_; }

private:
    enum class Branch { initError, progress, pin, welcome, main };

    Branch branch() const;
    QWidget* makeBranch(Branch branch);
    void invalidate();
    void sync();

    std::unique_ptr<AppDelegate> appDelegate;
    std::optional<AppDependencies> deps;
    QString initError;
    QPointer<StartupFlowViewModel> startupFlow;
    bool isPinPresented = false;
    bool isWelcomePresented = false;
    std::shared_ptr<MainScreenState> mainScreenState = std::make_shared<MainScreenState>();
    int localeRevision = 0;

    DependencyBuilder makeDependencies_;
    platform::notifications::UserNotificationCenter* notificationCenter_;
    platform::ui::Environment* environment_;
    platform::ui::DeferredSync* sync_;
    std::optional<Branch> shownBranch_;
    QPointer<QWidget> branchWidget_;
    QPointer<MainScreenView> mainScreen_;
    bool buildStarted_ = false;
};

/// Asks for tracking consent and stores the answer ("consentFlow") and the fact of asking
/// ("isAppTrackingRequest"). Never fails.
QCoro::Task<void> requestATTAndSaveConsent(std::shared_ptr<PreferencesRepository> preferences);
