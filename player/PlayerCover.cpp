#include "player/PlayerCover.h"

#include "player/PlayerView.h"

PlayerCover::PlayerCover(QWidget* host, PlayerServices services)
    : FullScreenCover(host, [this] { return makePlayer(); }), services(std::move(services))
{
    setObjectName(QStringLiteral("playerCover"));
}

void PlayerCover::setChannel(const std::optional<Channel>& channel, const QList<Channel>& channels,
                             std::optional<QVariant> identity)
{
    if (!channel) {
        setItem(std::nullopt);
        return;
    }
    start_ = *channel;
    channels_ = channels;
    setItem(identity ? identity : std::optional<QVariant>(channel->streamUrl));
}

QWidget* PlayerCover::makePlayer() const
{
    return new PlayerView(services.makeViewModel(channels_, start_), services.adsService, services.preferences);
}
