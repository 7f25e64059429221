#pragma once
// A borderless button that shows one system symbol, as toolbars have them (help, refresh, add).
// Its accessible name says what it does, since it shows no title.
//
// Threading: main thread only. clicked() is the user's click (or Space while focused).

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace platform::ui {

class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    /// The symbol drawn in the tint (the accent unless set); 22 logical pixels unless set.
    explicit SymbolButton(const QString& symbol, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    void setTint(const QColor& tint);
    QColor tint() const { return tint_; }
    void setSymbolSize(int pixelSize);
    /// A rounded frame stroked inside the button's edge (none unless set): colour, corner radius, line width.
    void setOutline(const QColor& color, qreal radius, qreal width);

    /// The symbol with 6 pixels around it, at least 34 square.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QColor tint_;
    int symbolSize_ = 22;
    QColor outlineColor_;
    qreal outlineRadius_ = 0;
    qreal outlineWidth_ = 0;
};

} // namespace platform::ui
