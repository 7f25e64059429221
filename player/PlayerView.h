#pragma once
// The full-screen player's screen, as it stands for now: the channel's name and a Close button
// over a black page. Playback, overlays, gestures and pickers are not built yet. Closing dismisses
// the cover it sits in. Main thread only.

#include <QWidget>

#include <memory>

class AdsService;
class PlayerViewModel;
class PreferencesRepository;
class QLabel;

namespace platform::ui {
class Button;
class LocalizedTexts;
} // namespace platform::ui

class PlayerView : public QWidget {
public:
    /// Keeps `viewModel` (reparented to this screen) for the screen's life.
    PlayerView(PlayerViewModel* viewModel, std::shared_ptr<AdsService> adsService,
               std::shared_ptr<PreferencesRepository> preferences, QWidget* parent = nullptr);

    PlayerViewModel* viewModel() const { return viewModel_; }

protected:
    /// Made before it is placed in its window: the texts follow that window's locale once shown.
    void showEvent(QShowEvent* event) override;

private:
    void sync();

    PlayerViewModel* viewModel_;
    std::shared_ptr<AdsService> adsService;
    std::shared_ptr<PreferencesRepository> preferences;
    QLabel* title_;
    platform::ui::Button* close_;
    platform::ui::LocalizedTexts* texts_;
};
