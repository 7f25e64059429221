#pragma once
// The user's preferences over a user-defaults store. Keeps no copy: every read goes to the store,
// so values written directly under the same keys are seen at once.
//
// Threading: any thread (the store locks); its users are on the main thread. Nothing throws.

#include "core/PreferencesRepository.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

/// The keys, shared with the parts of the shell that read or write the standard store directly.
namespace PreferenceKey {
inline const QString isPinProtect = QStringLiteral("isPinProtect");
inline const QString isWelcomeEnd = QStringLiteral("isWelcomeEnd");
inline const QString launchCount = QStringLiteral("launchCount");
inline const QString aspectRatio = QStringLiteral("aspectRatio");
inline const QString consentFlow = QStringLiteral("consentFlow");
inline const QString isAppTrackingRequest = QStringLiteral("isAppTrackingRequest");
inline const QString reviewPromptHandled = QStringLiteral("reviewPromptHandled");
inline const QString launchRatingPromptsShown = QStringLiteral("launchRatingPromptsShown");
inline const QString appLanguageCode = QStringLiteral("appLanguageCode");
/// The preferred interface languages of the program: a list holding the chosen code, or absent.
inline const QString appleLanguages = QStringLiteral("AppleLanguages");
} // namespace PreferenceKey

/// Posted on the default center, with no user information, when the interface language changed.
inline const QString appLanguageDidChangeNotification = QStringLiteral("appLanguageDidChange");

class UserDefaultsPreferencesRepository final : public PreferencesRepository {
public:
    /// `standard` receives "AppleLanguages" and is synchronised on a language change; in the
    /// program both are UserDefaults::standard().
    explicit UserDefaultsPreferencesRepository(platform::UserDefaults& defaults,
                                               platform::UserDefaults& standard = platform::UserDefaults::standard());

    bool isPinProtect() const override;
    void setIsPinProtect(bool value) override;
    bool isWelcomeEnd() const override;
    void setIsWelcomeEnd(bool value) override;
    qint64 launchCount() const override;
    void setLaunchCount(qint64 value) override;
    qint64 aspectRatio() const override;
    void setAspectRatio(qint64 value) override;
    bool consentFlow() const override;
    void setConsentFlow(bool value) override;
    bool isAppTrackingRequest() const override;
    void setIsAppTrackingRequest(bool value) override;
    bool reviewPromptHandled() const override;
    void setReviewPromptHandled(bool value) override;
    qint64 launchRatingPromptsShown() const override;
    void setLaunchRatingPromptsShown(qint64 value) override;
    std::optional<QString> appLanguageCode() const override;
    void setAppLanguageCode(std::optional<QString> value) override;

private:
    platform::UserDefaults& defaults;
    platform::UserDefaults& standard;
};
