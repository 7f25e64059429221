#pragma once
// A control of the player's bars: a symbol button of a fixed square side, found by its object name.
//
// Threading: main thread only.

#include "platform/ui/SymbolButton.h"

platform::ui::SymbolButton* makePlayerControl(const QString& symbol, int pixelSize, int side, const char* name);
