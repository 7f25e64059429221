#pragma once
// The group list of a playlist: its groups with their channel counts, in the name order picked on
// the sort sheet, as inset-grouped rows on a phone and two columns of tiles on a pad. Opening a
// group pushes that group's channel list with a channel list model made for it at that moment, so
// every opening starts afresh; going back clears the selection.
//
// The screen is placed in a NavigationStack page: once shown there, it puts its title (the
// playlist's name as written) and its sort button on that page.
//
// Threading: main thread only. The sort order lives as long as the screen; nothing is stored.

#include "channels/ChannelListContentView.h"
#include "channels/ChannelSortOrder.h"
#include "core/ChannelGroup.h"
#include "core/Playlist.h"

#include <QList>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ChannelsViewModel;
class PlaylistChannelsBrowserView;

namespace platform::ui {
class DeferredSync;
class ListView;
class LocalizedTexts;
class NavigationLink;
class PagePlacement;
class Sheet;
class SymbolButton;
template <typename T>
class ValueListModel;
} // namespace platform::ui

class PlaylistGroupsView : public QWidget {
public:
    /// A new channel list model for the group of that name; the pushed list takes it as its child.
    using ViewModelBuilder = std::function<ChannelsViewModel*(const QString& group)>;

    /// `groups` in the repository's order.
    PlaylistGroupsView(Playlist playlist, QList<ChannelGroup> groups, ViewModelBuilder viewModelBuilder,
                       ChannelListContentView::PlayChannel onPlayChannel, QWidget* parent = nullptr);

    /// The groups in the screen's sort order.
    QList<ChannelGroup> sortedGroups() const;
    /// `groups` by name in `order` under `locale`'s collation; names that collate the same keep
    /// their given order under both orders. The input is not changed.
    static QList<ChannelGroup> sortedGroups(const QList<ChannelGroup>& groups, ChannelSortOrder order,
                                            const QLocale& locale);
    /// The action of every row: selects the group, then opens it.
    void openGroup(const ChannelGroup& group);

    // State and parts, readable by tests.
    ChannelSortOrder groupSortOrder() const { return groupSortOrder_; }
    void setGroupSortOrder(ChannelSortOrder order);
    bool groupSortPresented() const { return isGroupSortPresented; }
    void setGroupSortPresented(bool presented);
    const std::optional<QString>& selectedGroup() const { return selectedGroupName; }
    bool groupOpen() const { return isGroupOpen; }
    /// The pushed channel list of the open group; null while none is open.
    PlaylistChannelsBrowserView* openedGroupList() const;
    const Playlist& shownPlaylist() const { return playlist; }
    platform::ui::ListView* listView() const { return list_; }
    platform::ui::SymbolButton* sortButton() const { return sortButton_; }
    platform::ui::Sheet* sortSheet() const { return sortSheet_; }
    /// Runs a pending sync now (tests).
    void flush();

private:
    void invalidate();
    void sync();

    const Playlist playlist;
    const QList<ChannelGroup> groups;
    const ViewModelBuilder viewModelBuilder;
    const ChannelListContentView::PlayChannel onPlayChannel;
    ChannelSortOrder groupSortOrder_ = ChannelSortOrder::nameAZ;
    bool isGroupSortPresented = false;
    std::optional<QString> selectedGroupName;
    bool isGroupOpen = false;

    platform::ui::LocalizedTexts* texts_;
    platform::ui::ListView* list_;
    platform::ui::ValueListModel<ChannelGroup>* model_;
    platform::ui::SymbolButton* sortButton_;
    platform::ui::Sheet* sortSheet_;
    platform::ui::NavigationLink* groupLink_;
    platform::ui::PagePlacement* placement_;
    struct ShownOrder {
        ChannelSortOrder order = ChannelSortOrder::nameAZ;
        QLocale locale;
        bool operator==(const ShownOrder&) const = default;
    };
    std::optional<ShownOrder> shownOrder_; // what the rows were sorted for
    platform::ui::DeferredSync* sync_;
};
