#include "player/PlayerCover.h"

#include "app/AppFactory.h"
#include "data/UserDefaultsPreferencesRepository.h"
#include "player/PlayerView.h"

PlayerCover::PlayerCover(QWidget* host, AppDependencies deps)
    : FullScreenCover(host, [this] { return makePlayer(); }), deps(std::move(deps))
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
    return new PlayerView(AppFactory::makePlayerViewModel(deps, channels_, start_), deps.adsService, deps.preferences);
}
