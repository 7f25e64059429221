#include "playlists/PlaylistBrowseContainerView.h"

#include "platform/ui/DeferredSync.h"
#include "platform/ui/LocalizedTexts.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace platform::ui;

PlaylistBrowseContainerView::PlaylistBrowseContainerView(PlaylistBrowseRoute route, AppDependencies deps,
                                                         PlaylistViewModel* viewModel, QWidget* parent)
    : QWidget(parent), route_(std::move(route)), deps(std::move(deps)), viewModel(viewModel), texts_(new LocalizedTexts(this))
{
    setObjectName(QStringLiteral("playlistBrowseContainer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    note_ = new QLabel;
    note_->setObjectName(QStringLiteral("browseNote"));
    note_->setAlignment(Qt::AlignCenter);
    note_->setWordWrap(true);
    note_->setFont(Theme::font(TextStyle::subheadline));
    setForeground(note_, Theme::secondaryText());
    layout->addStretch(1);
    layout->addWidget(note_);
    layout->addStretch(1);
    sync_ = new DeferredSync(this, [this] { sync(); });
}

void PlaylistBrowseContainerView::sync()
{
    QWidget* page = nullptr;
    if (NavigationStack* stack = NavigationStack::containing(this, &page); stack && page == this) {
        stack->setTitle(this, route_.playlist().name);
    }
    note_->setText(texts_->text(QStringLiteral("playlist.browse.unavailable"), QStringLiteral("PlaylistChannels")));
}
