#pragma once
// The channel's logo as the player shows it: large over a status, or compact in a row of controls.
//
// Threading: main thread only.

namespace platform::ui {
class AsyncImage;
}
class QWidget;

platform::ui::AsyncImage* makeChannelLogo(bool compact, QWidget* parent);
