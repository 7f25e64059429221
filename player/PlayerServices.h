#pragma once
// What a player takes of the composition root, which fills it in from its container: a new view
// model over the list from the start channel for each player, and the services the screen keeps.
// Screens that open players hand it on unchanged.

#include "core/Channel.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

class AdsService;
class PlayerViewModel;
class PreferencesRepository;

struct PlayerServices {
    std::function<PlayerViewModel*(QList<Channel> channels, std::optional<Channel> start)> makeViewModel;
    std::shared_ptr<AdsService> adsService;
    std::shared_ptr<PreferencesRepository> preferences;
};
