#include "guide/EPGSourceRowDelegate.h"

#include "core/TeleProgramSource.h"
#include "platform/ui/LocalizedTexts.h"
#include "platform/ui/ValueListModel.h"

#include <QPainter>

using namespace platform::ui;

namespace {

constexpr int menuSide = 28;
constexpr int menuSpacing = 8;
constexpr int badgeSpacing = 10;

QRect menuRect(const QRect& content)
{
    return QRect(content.right() + 1 - menuSide, content.center().y() - menuSide / 2, menuSide, menuSide);
}

} // namespace

EPGSourceRowDelegate::EPGSourceRowDelegate(LocalizedTexts* texts, QObject* parent) : RowDelegate(parent), texts_(texts)
{
}

QString EPGSourceRowDelegate::badgeText(qint64 count) const
{
    return texts_->format(QStringLiteral("%lld"), QString(), {count});
}

int EPGSourceRowDelegate::contentHeight(const QModelIndex&, ListStyle, int) const
{
    return minimumRowHeight;
}

QString EPGSourceRowDelegate::buttonAccessibleName(const QModelIndex&, int id) const
{
    return id == menuButton ? texts_->text(QStringLiteral("common.more_actions")) : QString();
}

std::optional<int> EPGSourceRowDelegate::buttonForKey(const QModelIndex&, const QKeyEvent& event) const
{
    return isMenuKey(event) ? std::optional<int>(menuButton) : std::nullopt;
}

QList<RowButton> EPGSourceRowDelegate::buttons(const RowContext& context, const QModelIndex&) const
{
    return {RowButton{menuButton, menuRect(context.content)}};
}

void EPGSourceRowDelegate::paintContent(QPainter& painter, const RowContext& context, const QModelIndex& index) const
{
    const TeleProgramSource* source = ValueListModel<TeleProgramSource>::valueOf(index);
    if (!source) {
        return;
    }
    const QRect menu = menuRect(context.content);
    paintSymbolGlyph(painter, menu, QStringLiteral("ellipsis"), 20, Theme::secondaryText());
    const QRect label(context.content.left(), context.content.top(), menu.left() - menuSpacing - context.content.left(),
                      context.content.height());
    const QRect badge = paintBadge(painter, label, badgeText(source->count));
    const QRect title(label.left(), label.top(), badge.left() - badgeSpacing - label.left(), label.height());
    paintText(painter, title, source->name, TextLook{TextStyle::body, std::nullopt, Theme::primaryText(), 1});
}
