#pragma once
// Colours and text styles of the interface.
//
// Threading: main thread only. The colour scheme is chosen once at start-up with apply(); widgets
// read the colours of the scheme in force when they build themselves.

#include <QColor>
#include <QFont>
#include <QPalette>

#include <optional>

class QApplication;

namespace platform::ui {

enum class ColorScheme { light, dark };

/// Text styles from the largest to the smallest, at the platform's default sizes.
enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };

class Theme {
public:
    /// The accent of the whole interface: sRGB 48, 209, 144, opaque.
    static QColor accent();

    /// The font of a text style; `weight` overrides the style's own weight.
    static QFont font(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);
    /// The system font at `pixelSize` logical pixels.
    static QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);
    static int pixelSize(TextStyle style);

    static ColorScheme colorScheme();
    /// Sets the scheme, the palette and the default font of `application`.
    static void apply(QApplication& application, ColorScheme scheme);
    /// The scheme the desktop's palette suggests: dark for a dark window colour.
    static ColorScheme systemColorScheme();

    // Colours of the scheme in force.
    static QColor background();          // screens
    static QColor groupedBackground();   // behind form sections
    static QColor cellBackground();      // form rows, cards, sheets
    static QColor primaryText();
    static QColor secondaryText();
    static QColor separator();
    static QColor fill();                // neutral control fill (switch track off, bordered buttons)
    static QColor secondaryFill();       // translucent fill of badges and capsules
    static QColor barBackground();       // title and tab bars
    static QColor destructive();         // red
    static QColor scrim();               // dimming behind sheets and alerts
    static QColor secondaryBackground(); // text fields, grid cards, rows on a plain background
    static QColor placeholderText();     // the prompt of an empty text field
    static QColor tertiaryText();        // chevrons, the faintest labels

    /// The font of a text style whose digits all have the same width, for counters and percentages
    /// that change while shown.
    static QFont monospacedDigitFont(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);

    /// The palette of `scheme`, with the accent as highlight.
    static QPalette palette(ColorScheme scheme);
};

/// Sets `widget`'s text colour (the WindowText, Text and ButtonText roles).
void setForeground(class QWidget* widget, const QColor& color);

/// `#rrggbb` or `rgba(...)` text for style sheets.
QString styleColor(const QColor& color);

} // namespace platform::ui
