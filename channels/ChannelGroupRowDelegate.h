#pragma once
// The painted row of the group list: on a phone the name (wrapped onto as many lines as it needs)
// with the channel count at the trailing edge; on a pad a tile with the name cut after two lines
// and the count on a badge. A click anywhere opens the group. Main thread only.

#include "platform/ui/RowDelegate.h"

struct ChannelGroup;

namespace platform::ui {
class LocalizedTexts;
}

class ChannelGroupRowDelegate : public platform::ui::RowDelegate {
public:
    static constexpr int tileMinimumHeight = 56;
    static constexpr int tilePadding = 12;
    static constexpr int rowVerticalPadding = 10;
    static constexpr int countSpacing = 8; // name to count

    /// `texts` gives the count's format ("%lld", default table) in the list's locale.
    explicit ChannelGroupRowDelegate(platform::ui::LocalizedTexts* texts, QObject* parent = nullptr);

    /// The count as the row shows it.
    QString countText(qint64 count) const;
    /// How the name is drawn: no line limit in lists, at most two lines on grid tiles.
    static platform::ui::TextLook nameLook(platform::ui::ListStyle style);

protected:
    int contentHeight(const QModelIndex& index, platform::ui::ListStyle style, int width) const override;
    QMargins contentPadding(const QModelIndex& index, platform::ui::ListStyle style) const override;
    void paintContent(QPainter& painter, const platform::ui::RowContext& context, const QModelIndex& index) const override;

private:
    /// The width the count takes at the trailing edge: the plain text in lists, the badge on tiles.
    int countWidth(const ChannelGroup& group, platform::ui::ListStyle style) const;
    static platform::ui::TextLook countLook();

    platform::ui::LocalizedTexts* texts_;
};
