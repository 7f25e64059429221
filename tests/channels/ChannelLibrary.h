#pragma once
// Stored channels for the channel-list tests: playlists written straight through the real SQLite
// repositories, with marks and play times set by name.

#include "tests/net/StoredLibrary.h"
#include "tests/support/ManualWallClock.h"

#include "platform/foundation/NotificationCenter.h"
#include "playlists/PlaylistViewModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <utility>

class ChannelLibrary : public StoredLibrary {
protected:
    /// (name, group) pairs.
    using Rows = QList<std::pair<QString, QString>>;

    static QList<Channel> channelsOf(const Rows& rows, qint64 playlistId)
    {
        QList<Channel> channels;
        for (const auto& [name, group] : rows) {
            Channel channel;
            channel.name = name;
            channel.group = group;
            channel.streamUrl = QStringLiteral("http://streams.example/") + QString::number(qHash(name)) + u'/'
                + QString::number(channels.size()) + QStringLiteral(".m3u8");
            channel.parentPlaylistId = playlistId;
            channels.append(channel);
        }
        return channels;
    }

    qint64 addPlaylist(const QString& name, const Rows& rows)
    {
        Playlist playlist;
        playlist.name = name;
        playlist.link = QStringLiteral("http://lists.example/") + name;
        playlist.count = rows.size();
        const qint64 id = platform::waitForTask(repositories->insertPlaylist(playlist));
        platform::waitForTask(repositories->insertChannels(channelsOf(rows, id)));
        return id;
    }

    void replaceChannels(qint64 playlistId, const Rows& rows)
    {
        const QList<Channel> channels = channelsOf(rows, playlistId);
        platform::waitForTask(repositories->replacePlaylistChannels(
            playlistId, channels.size(), [&channels](const QList<Channel>&) { return channels; }));
    }

    Channel storedChannel(const QString& name)
    {
        for (const Channel& channel : allChannels()) {
            if (channel.name == name) {
                return channel;
            }
        }
        ADD_FAILURE() << "no stored channel " << name.toStdString();
        return {};
    }

    void setFavourite(const QString& name)
    {
        platform::waitForTask(repositories->updateFavourite(storedChannel(name).id, true));
    }

    void played(const QString& name, const QDateTime& when)
    {
        platform::waitForTask(repositories->updateRecentPlayDateTime(storedChannel(name).id, when));
    }

    /// Lets queued notices arrive.
    static void drainEvents(int milliseconds = 30)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        } while (timer.elapsed() < milliseconds);
    }
};
