#pragma once
// Paints one playlist row (a card in the pad grid): the name over the source-kind caption, the
// channel-count badge, and the menu button. Main thread only.

#include "platform/ui/RowDelegate.h"

namespace platform::ui {
class LocalizedTexts;
}

class PlaylistRowDelegate : public platform::ui::RowDelegate {
public:
    /// The row's one button: the menu of its actions.
    static constexpr int menuButton = 1;

    /// `texts` gives the badge's format in the list's locale.
    PlaylistRowDelegate(platform::ui::LocalizedTexts* texts, QObject* parent = nullptr);

    /// The menu button is "More actions"; the context-menu keys press it on the current row.
    QString buttonAccessibleName(const QModelIndex& index, int id) const override;
    std::optional<int> buttonForKey(const QModelIndex& index, const QKeyEvent& event) const override;

protected:
    int contentHeight(const QModelIndex& index, platform::ui::ListStyle style, int width) const override;
    void paintContent(QPainter& painter, const platform::ui::RowContext& context, const QModelIndex& index) const override;
    QList<platform::ui::RowButton> buttons(const platform::ui::RowContext& context, const QModelIndex& index) const override;

private:
    QString badgeText(qint64 count) const;

    platform::ui::LocalizedTexts* texts_;
};
