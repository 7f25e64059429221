#pragma once
// The painted channel row of every channel list: the logo and name part, which opens the channel,
// and the heart button, which adds it to the favourites or removes it. The same row serves the
// phone list and the pad's grid cards. Main thread only.
//
// Clicks come from the list: RowDelegate::buttonClicked() with favoriteButton for the heart, and
// rowClicked() for anywhere else in the row (the logo, the name, the space beside them).

#include "platform/ui/RowDelegate.h"

#include <QRect>

struct Channel;

class ChannelRowDelegate : public platform::ui::RowDelegate {
    Q_OBJECT
public:
    static constexpr int favoriteButton = 1;
    static constexpr int logoSide = 40;
    static constexpr int logoInset = 4;
    static constexpr int logoRadius = 8;
    static constexpr int previewSpacing = 12; // logo to name
    static constexpr int rowSpacing = 10;     // preview to heart
    static constexpr int heartSide = 28;
    static constexpr int heartPixelSize = 18;
    static constexpr int rowContentHeight = 52;

    explicit ChannelRowDelegate(QObject* parent = nullptr);

    /// The heart is named by the favourite state; Ctrl+D presses it on the current row.
    QString buttonAccessibleName(const QModelIndex& index, int id) const override;
    std::optional<int> buttonForKey(const QModelIndex& index, const QKeyEvent& event) const override;

    /// The heart's symbol and its accessibility label key (table "Channels").
    static QString favoriteSymbol(bool isFavourite);
    static QString favoriteAccessibilityKey(bool isFavourite);
    /// The heart button's and the logo box's rectangles in a row's content rectangle.
    static QRect heartRect(const QRect& content);
    static QRect logoRect(const QRect& content);
    /// The address a channel's logo loads from; empty (the placeholder alone) for one that does not parse.
    static QUrl logoUrl(const Channel& channel);

protected:
    int contentHeight(const QModelIndex& index, platform::ui::ListStyle style, int width) const override;
    void paintContent(QPainter& painter, const platform::ui::RowContext& context, const QModelIndex& index) const override;
    QList<platform::ui::RowButton> buttons(const platform::ui::RowContext& context, const QModelIndex& index) const override;
    int separatorIndent(const QModelIndex& index) const override;
};
