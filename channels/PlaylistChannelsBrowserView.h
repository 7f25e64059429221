#pragma once
// The channel list of one playlist or of one group of it: the channel list screen over the view
// model it is made with, titled with the playlist's or the group's name as written (never looked
// up as a text key). Main thread only.

#include "channels/ChannelListContentView.h"

#include <QWidget>

class ChannelsViewModel;

class PlaylistChannelsBrowserView : public QWidget {
public:
    /// Takes `viewModel` as its child: the screen keeps this one model, with its loaded list and the
    /// user's choices, for as long as it exists.
    PlaylistChannelsBrowserView(ChannelsViewModel* viewModel, QString title,
                                ChannelListContentView::PlayChannel onPlayChannel, QWidget* parent = nullptr);

    ChannelsViewModel* viewModel() const { return viewModel_; }
    const QString& title() const { return title_; }
    ChannelListContentView* channelList() const { return list_; }

private:
    ChannelsViewModel* viewModel_;
    const QString title_;
    ChannelListContentView* list_;
};
