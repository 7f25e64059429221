#pragma once
// System-symbol names drawn as glyphs of the Material Design icon font.
//
// Threading: main thread only (fonts and pixmaps). The font is the system font family "Material Icons",
// found through fontconfig like any other font; without it every symbol draws nothing and a warning is
// logged once. A name the table lacks also draws nothing, with a warning.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace platform::ui {

/// The icon-font code point drawn for a system-symbol name; none for a name the table lacks.
std::optional<char32_t> symbolCodePoint(QStringView name);
/// Every name of the table, in the table's order (by name).
QStringList symbolNames();
/// The icon font at `pixelSize` logical pixels.
QFont symbolFont(int pixelSize);
/// The symbol as an icon in `color`, drawn at `pixelSize`.
QIcon symbolIcon(const QString& name, const QColor& color, int pixelSize = 24);
/// Draws the symbol centred in `rect` (list delegates paint rows without widgets).
void paintSymbol(QPainter& painter, const QRectF& rect, const QString& name, int pixelSize, const QColor& color);

/// One symbol, centred in a square of its pixel size. Without a colour it takes the palette's text colour.
class SymbolImage : public QWidget {
public:
    SymbolImage(QString name, int pixelSize, QWidget* parent = nullptr);

    const QString& name() const { return name_; }
    void setName(const QString& name);
    void setColor(std::optional<QColor> color);
    void setPixelSize(int pixelSize);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    int pixelSize_;
    std::optional<QColor> color_;
};

} // namespace platform::ui
