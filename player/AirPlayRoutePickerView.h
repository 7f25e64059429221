#pragma once
// The sound-output button of the player's controls: a click lists libmpv's audio devices in a menu
// under the button, the one in use checked, and switches to the one chosen. Every click is counted,
// even with no device to list.
//
// Threading: main thread only.

#include "platform/ui/SymbolButton.h"

class PlayerViewModel;

class AirPlayRoutePickerView : public platform::ui::SymbolButton {
    Q_OBJECT
public:
    explicit AirPlayRoutePickerView(PlayerViewModel* viewModel, QWidget* parent = nullptr);

    void showRoutePicker();

private:
    PlayerViewModel* viewModel_;
};
