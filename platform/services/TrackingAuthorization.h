#pragma once
// The one-time tracking-consent question (allow, or ask not to track).
//
// Threading: main thread only. The answer is remembered by the platform layer itself, like the
// system's own prompt: once answered, later requests complete at once without a dialog, in this
// and every later run. It is kept in platform::UserDefaults::standard() under the key
// "platform.trackingAuthorizationStatus" ("authorized" or "denied"). A dialog closed without an
// answer leaves the question open.

#include <QCoroTask>
#include <QString>

namespace platform::services {

enum class TrackingAuthorizationStatus { notDetermined, restricted, denied, authorized };

/// What the dialog says, in the interface's language; empty texts fall back to English ones.
struct TrackingConsentTexts {
    QString title;         // the window title
    QString question;
    QString purpose;
    QString allow;
    QString askNotToTrack;
};

/// Shows the consent dialog when the user has not answered yet and completes with the answer;
/// otherwise completes at once with the remembered answer. The dialog is a transient child of the
/// main window (platform::ui::Device::mainWindow) when there is one. Never throws.
QCoro::Task<TrackingAuthorizationStatus> requestTrackingAuthorization(TrackingConsentTexts texts = {});

/// The remembered answer; notDetermined before the first answer.
TrackingAuthorizationStatus trackingAuthorizationStatus();

} // namespace platform::services
