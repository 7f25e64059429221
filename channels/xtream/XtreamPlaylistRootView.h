#pragma once
// The root of an Xtream Codes playlist's catalogue: under the playlist's name, the three entries
// live, films and series, each pushing its category list with the account's credentials. The
// credentials are read (link and keychain, on the pool) each time the root comes into view; until
// they first arrive the root shows the spinner, and a link they cannot be read from shows the
// warning triangle with "Xtream: invalid saved credentials" (or, when the keyring is locked or
// missing, a text that says so; coming back asks it again). The root makes no request.
//
// Threading: main thread only. The view model is the screen's child; its reads hold it weakly.

#include "core/NetworkClient.h"
#include "channels/xtream/XtreamCatalogueListView.h"
#include "core/Playlist.h"

#include <QWidget>

#include <optional>

class XtreamRootViewModel;

namespace XtreamCatalogueLists {
enum class CategoryKind;
}

namespace platform::ui {
class DeferredSync;
class FaceStack;
class ListView;
class LocalizedTexts;
class NavigationLink;
class PagePlacement;
template <typename T>
class ValueListModel;
} // namespace platform::ui

class XtreamPlaylistRootView : public QWidget {
public:
    using PlayChannel = XtreamCatalogueListView::PlayChannel;

    /// `onPlayChannel` is handed to every list below; the playable ones call it on a tap.
    XtreamPlaylistRootView(Playlist playlist, std::shared_ptr<NetworkClient> networkClient, PlayChannel onPlayChannel,
                           QWidget* parent = nullptr);
    ~XtreamPlaylistRootView() override;

    XtreamRootViewModel* rootViewModel() const { return viewModel; }
    /// Each time the root comes into view.
    void loadCredentials();
    /// A row's action: 0 live, 1 films, 2 series.
    void openSection(int row);
    /// The category list pushed last, while it is on the stack; else null.
    QWidget* openedScreen() const;

    platform::ui::FaceStack* faces() const { return faces_; }
    platform::ui::ListView* listView() const { return list_; }
    void flush();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void invalidate();
    void sync();
    QWidget* makeCategories(XtreamCatalogueLists::CategoryKind kind) const;

    const Playlist playlist;
    const std::shared_ptr<NetworkClient> networkClient;
    XtreamRootViewModel* viewModel;
    const PlayChannel onPlayChannel;
    std::optional<XtreamCatalogueLists::CategoryKind> openedSection_;
    platform::ui::LocalizedTexts* texts_;
    platform::ui::ValueListModel<XtreamListRow>* model_;
    platform::ui::ListView* list_;
    platform::ui::FaceStack* faces_;
    platform::ui::NavigationLink* link_;
    platform::ui::PagePlacement* placement_;
    platform::ui::DeferredSync* sync_;
};
