#include "playlists/PlaylistRowDelegate.h"

#include "core/Playlist.h"
#include "platform/ui/ListView.h"
#include "platform/ui/LocalizedTexts.h"
#include "platform/ui/ValueListModel.h"
#include "playlists/PlaylistView.h"

#include <QPainter>

using namespace platform::ui;

namespace {

constexpr int menuSide = 28;
constexpr int menuSpacing = 8;
constexpr int badgeSpacing = 10;

const Playlist* playlistAt(const QModelIndex& index)
{
    const auto* model = dynamic_cast<const ValueListModel<Playlist>*>(index.model());
    return model ? model->value(index) : nullptr;
}

QRect menuRect(const QRect& content)
{
    return QRect(content.right() + 1 - menuSide, content.center().y() - menuSide / 2, menuSide, menuSide);
}

} // namespace

PlaylistRowDelegate::PlaylistRowDelegate(LocalizedTexts* texts, QObject* parent) : RowDelegate(parent), texts_(texts) {}

QString PlaylistRowDelegate::badgeText(qint64 count) const
{
    return texts_->format(QStringLiteral("%lld"), QString(), {count});
}

int PlaylistRowDelegate::contentHeight(const QModelIndex&, ListStyle, int) const
{
    return minimumRowHeight;
}

QString PlaylistRowDelegate::buttonAccessibleName(const QModelIndex&, int id) const
{
    return id == menuButton ? texts_->text(QStringLiteral("common.more_actions")) : QString();
}

std::optional<int> PlaylistRowDelegate::buttonForKey(const QModelIndex&, const QKeyEvent& event) const
{
    return isMenuKey(event) ? std::optional<int>(menuButton) : std::nullopt;
}

QList<RowButton> PlaylistRowDelegate::buttons(const RowContext& context, const QModelIndex&) const
{
    return {RowButton{menuButton, menuRect(context.content)}};
}

void PlaylistRowDelegate::paintContent(QPainter& painter, const RowContext& context, const QModelIndex& index) const
{
    const Playlist* playlist = playlistAt(index);
    if (!playlist) {
        return;
    }
    const QRect menu = menuRect(context.content);
    const QColor secondary = Theme::secondaryText();
    paintSymbolGlyph(painter, menu, QStringLiteral("ellipsis"), 20, secondary);

    const QRect label(context.content.left(), context.content.top(), menu.left() - menuSpacing - context.content.left(),
                      context.content.height());
    const QString badge = badgeText(playlist->count);
    const QRect badgeRect = paintBadge(painter, label, badge);
    const QRect titles(label.left(), label.top(), badgeRect.left() - badgeSpacing - label.left(), label.height());
    paintTitles(painter, titles, playlist->name, TextLook{TextStyle::body, std::nullopt, Theme::primaryText(), 1},
                PlaylistView::sourceKindCaption(playlist->sourceKind),
                TextLook{TextStyle::caption2, std::nullopt, Theme::tertiaryText(), 1}, 2);
}
