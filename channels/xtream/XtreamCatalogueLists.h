#pragma once
// The view models of the catalogue's lists, one maker per list. Each takes the application's one
// network client and the account, and maps the answer to rows (and, for the playable lists, to
// channels) off the main thread. Main thread only.

#include "channels/xtream/XtreamListViewModel.h"
#include "core/NetworkClient.h"
#include "core/XtreamStoredCredentials.h"
#include "net/XtreamCatalogueItems.h"

#include <QObject>

#include <memory>

namespace XtreamCatalogueLists {

enum class CategoryKind { live, vod, series };

/// Rows of the three category lists: the category's name.
XtreamListViewModel* makeCategories(CategoryKind kind, std::shared_ptr<NetworkClient> client,
                                    XtreamStoredCredentials credentials, QObject* parent = nullptr);
/// Rows of one series category: the series' name.
XtreamListViewModel* makeSeriesInCategory(std::shared_ptr<NetworkClient> client, XtreamStoredCredentials credentials,
                                          XtreamCategoryItem category, QObject* parent = nullptr);
/// The live or film streams of a category, each row with its channel; no empty state.
XtreamListViewModel* makeStreams(CategoryKind kind, std::shared_ptr<NetworkClient> client, qint64 playlistId,
                                 XtreamStoredCredentials credentials, XtreamCategoryItem category,
                                 QObject* parent = nullptr);
/// The episodes of a series, seasons in number order, each row with its channel.
XtreamListViewModel* makeEpisodes(std::shared_ptr<NetworkClient> client, qint64 playlistId,
                                  XtreamStoredCredentials credentials, QString categoryName, XtreamSeriesItem series,
                                  QObject* parent = nullptr);

} // namespace XtreamCatalogueLists
