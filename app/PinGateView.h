#pragma once
// The lock screen: asks the device owner to authenticate, by itself when shown and again through
// its two buttons; after a success it clears the flow's lock flag and calls onUnlock.
// Main thread only.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class StartupFlowViewModel;

namespace platform::ui {
class Button;
class DeferredSync;
} // namespace platform::ui

class PinGateView : public QWidget {
public:
    PinGateView(StartupFlowViewModel* viewModel, std::function<void()> onUnlock, QWidget* parent = nullptr);

    QCoro::Task<void> attemptBiometricUnlock();
    QCoro::Task<void> attemptPasscodeUnlock();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> finishAttempt(QCoro::Task<bool> attempt);
    void invalidate();
    void sync();

    QPointer<StartupFlowViewModel> viewModel;
    bool authFailed = false;
    std::function<void()> onUnlock;

    QLabel* title_;
    QLabel* prompt_;
    QLabel* failure_;
    platform::ui::Button* tryAgainButton_;
    platform::ui::Button* passcodeButton_;
    platform::ui::DeferredSync* sync_;
    bool wasShown_ = false;
};
