#pragma once
// The device idiom: a phone-like narrow window or a tablet-like wide one.
//
// Threading: main thread only.

#include <QStringView>

#include <optional>

class QWidget;

namespace platform::ui {

enum class Idiom { phone, pad };

class Device {
public:
    /// Windows at least this wide (logical pixels) are pads.
    static constexpr int padMinimumWidth = 900;

    /// The fixed idiom when one is set; else pad when the main window is at least padMinimumWidth
    /// wide, else phone (also without a main window).
    static Idiom idiom();
    /// Fixes the idiom (the --idiom option, tests); none measures the window again.
    static void setFixedIdiom(std::optional<Idiom> idiom);
    /// The window whose width decides the idiom; held weakly.
    static void setMainWindow(QWidget* window);
    /// "phone" or "pad"; none for any other text.
    static std::optional<Idiom> idiomNamed(QStringView name);
};

} // namespace platform::ui
