#pragma once
// The user's flags, counters and choices. Every read goes to the user-defaults store; no operation
// fails. Used from the main thread; the store itself is thread-safe.

#include <QString>

#include <optional>

class PreferencesRepository {
public:
    virtual ~PreferencesRepository() = default;

    virtual bool isPinProtect() const = 0;
    virtual void setIsPinProtect(bool value) = 0;
    virtual bool isWelcomeEnd() const = 0;
    virtual void setIsWelcomeEnd(bool value) = 0;
    virtual qint64 launchCount() const = 0;
    virtual void setLaunchCount(qint64 value) = 0;
    /// A raw value of PlayerAspect (1 to 5); 1 when absent or not an integer.
    virtual qint64 aspectRatio() const = 0;
    virtual void setAspectRatio(qint64 value) = 0;
    virtual bool consentFlow() const = 0;
    virtual void setConsentFlow(bool value) = 0;
    virtual bool isAppTrackingRequest() const = 0;
    virtual void setIsAppTrackingRequest(bool value) = 0;
    virtual bool reviewPromptHandled() const = 0;
    virtual void setReviewPromptHandled(bool value) = 0;
    virtual qint64 launchRatingPromptsShown() const = 0;
    virtual void setLaunchRatingPromptsShown(qint64 value) = 0;
    /// None for the system language (also when the stored text is empty).
    virtual std::optional<QString> appLanguageCode() const = 0;
    /// Posts "appLanguageDidChange" when the stored code really changed.
    virtual void setAppLanguageCode(std::optional<QString> value) = 0;
};
