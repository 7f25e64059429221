#pragma once
// The container built once at start-up and handed to every screen that needs services.
// Copies share the same service objects. Declared with forward declarations only: screens
// include this header, the composition root's source includes what it makes.

#include <QCoroTask>

#include <memory>

class SQLiteRepositories;
class UserDefaultsPreferencesRepository;
class URLSessionNetworkClient;
class M3UPlaylistParser;
class XMLTVParser;
class TeleprogramService;
class AdsService;
class NotificationService;
class BiometryService;
class AnalyticsService;

struct AppDependencies {
    std::shared_ptr<SQLiteRepositories> repositories;
    std::shared_ptr<UserDefaultsPreferencesRepository> preferences;
    std::shared_ptr<URLSessionNetworkClient> networkClient;
    std::shared_ptr<M3UPlaylistParser> playlistParser;
    std::shared_ptr<XMLTVParser> epgParser; // the guide service's parser too
    std::shared_ptr<TeleprogramService> teleprogramService;
    std::shared_ptr<AdsService> adsService;
    std::shared_ptr<NotificationService> notificationService;
    std::shared_ptr<BiometryService> biometryService;
    std::shared_ptr<AnalyticsService> analyticsService;

    /// Writes the demo playlist and its channels when no channel is stored. Main thread.
    QCoro::Task<void> seedDemoContentIfEmpty() const;
};
