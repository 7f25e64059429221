#pragma once
// The catalogue's last level: the live streams or films of a category and the episodes of a
// series, each row with the play symbol. A tap hands the player the tapped item's channel with the
// whole list, mapped once when it loaded. Main thread only.

#include "core/NetworkClient.h"
#include "channels/xtream/XtreamCatalogueListView.h"
#include "core/Playlist.h"
#include "core/XtreamStoredCredentials.h"
#include "net/XtreamCatalogueItems.h"

namespace XtreamCatalogueLists {
enum class CategoryKind;
}

/// The shared design of the live and film lists: titled with the category's name, no empty state.
class XtreamStreamsView : public XtreamCatalogueListView {
protected:
    XtreamStreamsView(XtreamCatalogueLists::CategoryKind kind, Playlist playlist, XtreamCategoryItem category,
                      XtreamStoredCredentials credentials, std::shared_ptr<NetworkClient> networkClient, PlayChannel onPlayChannel,
                      QWidget* parent);

    const Playlist playlist;
    const XtreamCategoryItem category;
    const XtreamStoredCredentials credentials;
    const std::shared_ptr<NetworkClient> networkClient;
};

class XtreamLiveStreamsView final : public XtreamStreamsView {
public:
    XtreamLiveStreamsView(Playlist playlist, XtreamCategoryItem category, XtreamStoredCredentials credentials,
                          std::shared_ptr<NetworkClient> networkClient, PlayChannel onPlayChannel, QWidget* parent = nullptr);
};

class XtreamVodStreamsView final : public XtreamStreamsView {
public:
    XtreamVodStreamsView(Playlist playlist, XtreamCategoryItem category, XtreamStoredCredentials credentials,
                         std::shared_ptr<NetworkClient> networkClient, PlayChannel onPlayChannel, QWidget* parent = nullptr);
};

/// The episodes of one series, seasons in number order, titled with the series' name.
class XtreamSeriesEpisodesView final : public XtreamCatalogueListView {
public:
    XtreamSeriesEpisodesView(Playlist playlist, XtreamSeriesItem series, QString categoryName,
                             XtreamStoredCredentials credentials, std::shared_ptr<NetworkClient> networkClient, PlayChannel onPlayChannel,
                             QWidget* parent = nullptr);

private:
    const Playlist playlist;
    const XtreamSeriesItem series;
    const QString categoryName;
    const XtreamStoredCredentials credentials;
    const std::shared_ptr<NetworkClient> networkClient;
};
