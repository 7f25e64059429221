#pragma once
// The catalogue's lists that lead on: the live, film and series categories of an account, and the
// series of one series category. A tapped row pushes the next list in its loading state, handing on
// the playlist, the account, the network client and the player's hand-over. Main thread only.

#include "core/NetworkClient.h"
#include "channels/xtream/XtreamCatalogueListView.h"
#include "core/Playlist.h"
#include "core/XtreamStoredCredentials.h"
#include "net/XtreamCatalogueItems.h"

namespace XtreamCatalogueLists {
enum class CategoryKind;
}

/// The shared design of the three category lists; one of the three below is made.
class XtreamCategoriesView : public XtreamCatalogueListView {
protected:
    XtreamCategoriesView(XtreamCatalogueLists::CategoryKind kind, Playlist playlist,
                         XtreamStoredCredentials credentials, std::shared_ptr<NetworkClient> networkClient, PlayChannel onPlayChannel,
                         QWidget* parent);
    QWidget* makeDestination(qsizetype row) override;

    const XtreamCatalogueLists::CategoryKind kind;
    const Playlist playlist;
    const XtreamStoredCredentials credentials;
    const std::shared_ptr<NetworkClient> networkClient;
};

class XtreamLiveCategoriesView final : public XtreamCategoriesView {
public:
    XtreamLiveCategoriesView(Playlist playlist, XtreamStoredCredentials credentials, std::shared_ptr<NetworkClient> networkClient,
                             PlayChannel onPlayChannel, QWidget* parent = nullptr);
};

class XtreamVodCategoriesView final : public XtreamCategoriesView {
public:
    XtreamVodCategoriesView(Playlist playlist, XtreamStoredCredentials credentials, std::shared_ptr<NetworkClient> networkClient,
                            PlayChannel onPlayChannel, QWidget* parent = nullptr);
};

class XtreamSeriesCategoriesView final : public XtreamCategoriesView {
public:
    XtreamSeriesCategoriesView(Playlist playlist, XtreamStoredCredentials credentials, std::shared_ptr<NetworkClient> networkClient,
                               PlayChannel onPlayChannel, QWidget* parent = nullptr);
};

/// The series of one series category, titled with the category's name as the server gave it.
class XtreamSeriesInCategoryView final : public XtreamCatalogueListView {
public:
    XtreamSeriesInCategoryView(Playlist playlist, XtreamCategoryItem category, XtreamStoredCredentials credentials,
                               std::shared_ptr<NetworkClient> networkClient, PlayChannel onPlayChannel, QWidget* parent = nullptr);

protected:
    QWidget* makeDestination(qsizetype row) override;

private:
    const Playlist playlist;
    const XtreamCategoryItem category;
    const XtreamStoredCredentials credentials;
    const std::shared_ptr<NetworkClient> networkClient;
};
