#pragma once
// Push buttons in the platform's three styles, tinted.
//
// Threading: main thread only.

#include <QColor>
#include <QPushButton>

namespace platform::ui {

enum class ButtonStyle {
    plain,             // the title alone, in the tint
    bordered,          // a pale tinted fill, the title in the tint
    borderedProminent, // a filled tint, the title in white
};

class Button : public QPushButton {
public:
    Button(const QString& title, ButtonStyle style, QWidget* parent = nullptr);

    void setTint(const QColor& tint);
    void setButtonStyle(ButtonStyle style);
    /// Title colour for the plain style (a primary-coloured row, a red destructive choice); none: the tint.
    void setTitleColor(std::optional<QColor> color);
    /// A system symbol drawn before the title in the title's colour, 6 points apart; empty: none.
    void setSymbol(const QString& symbol);
    const QString& symbol() const { return symbol_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ButtonStyle style_;
    QColor tint_;
    std::optional<QColor> titleColor_;
    QString symbol_;
};

} // namespace platform::ui
