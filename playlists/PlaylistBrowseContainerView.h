#pragma once
// The page an opened playlist is pushed as. It shows the playlist's name as its title; the
// channel lists, the group list and the Xtream Codes catalogue are not built yet, so the page
// says so. Main thread only.

#include "app/AppDependencies.h"
#include "playlists/PlaylistView.h"

#include <QWidget>

class QLabel;

namespace platform::ui {
class DeferredSync;
class LocalizedTexts;
} // namespace platform::ui

class PlaylistBrowseContainerView : public QWidget {
public:
    PlaylistBrowseContainerView(PlaylistBrowseRoute route, AppDependencies deps, PlaylistViewModel* viewModel,
                                QWidget* parent = nullptr);

    const PlaylistBrowseRoute& route() const { return route_; }

private:
    void sync();

    PlaylistBrowseRoute route_;
    AppDependencies deps;
    PlaylistViewModel* viewModel;
    QLabel* note_;
    platform::ui::LocalizedTexts* texts_;
    platform::ui::DeferredSync* sync_;
};
