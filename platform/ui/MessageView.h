#pragma once
// What a screen shows in place of its content when there is nothing to list or a load failed: an
// optional symbol above a message, both in the secondary colour, centred in all the space it gets.
// The message wraps, is selectable with the mouse (a failure's text can be copied) and keeps the
// default 16-point padding at its sides.
//
// Threading: main thread only. Setters emit nothing.

#include "platform/ui/Theme.h"

#include <QWidget>

class QLabel;

namespace platform::ui {

class SymbolImage;

class MessageView : public QWidget {
public:
    /// The space between the symbol and the message.
    static constexpr int spacing = 12;

    explicit MessageView(QWidget* parent = nullptr);

    /// The symbol above the message (large-title size); empty shows none.
    void setSymbol(const QString& symbol);
    QString symbol() const;
    /// The message, shown as plain text (never rich text).
    void setText(const QString& text);
    QString text() const;
    /// The message's text style (subheadline unless set).
    void setTextStyle(TextStyle style);

private:
    SymbolImage* symbol_;
    QLabel* text_;
};

} // namespace platform::ui
