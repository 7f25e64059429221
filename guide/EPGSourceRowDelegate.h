#pragma once
// A guide source's row: its name on one line, the channel count in a badge and the actions button.
// Main thread only.

#include "platform/ui/RowDelegate.h"

namespace platform::ui {
class LocalizedTexts;
}

class EPGSourceRowDelegate : public platform::ui::RowDelegate {
public:
    static constexpr int menuButton = 1;

    /// `texts` writes the count; not owned.
    explicit EPGSourceRowDelegate(platform::ui::LocalizedTexts* texts, QObject* parent = nullptr);
    QString badgeText(qint64 count) const;

    /// The menu button is "More actions"; the context-menu keys press it on the current row.
    QString buttonAccessibleName(const QModelIndex& index, int id) const override;
    std::optional<int> buttonForKey(const QModelIndex& index, const QKeyEvent& event) const override;

protected:
    int contentHeight(const QModelIndex& index, platform::ui::ListStyle style, int width) const override;
    void paintContent(QPainter& painter, const platform::ui::RowContext& context, const QModelIndex& index) const override;
    QList<platform::ui::RowButton> buttons(const platform::ui::RowContext& context, const QModelIndex& index) const override;

private:
    platform::ui::LocalizedTexts* texts_;
};
