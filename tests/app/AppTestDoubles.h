#pragma once
// Stand-ins for the two services whose real forms need a person: the analytics back-ends send to the
// network and the device-owner check asks for a password in a dialog. Tests record or script them.

#include "app/AnalyticsService.h"
#include "app/BiometryService.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>

class RecordingAnalyticsService : public AnalyticsService {
public:
    struct Event {
        QString name;
        std::optional<QString> key;
        std::optional<QString> value;
    };

    void logEvent(const QString& name, const std::optional<QString>& key, const std::optional<QString>& value) override
    {
        events.append({name, key, value});
    }
    void logError(const std::exception& error) override
    {
        events.append({QStringLiteral("error"), QStringLiteral("message"), QString::fromUtf8(error.what())});
    }

    QStringList names() const
    {
        QStringList result;
        for (const Event& event : events) {
            result.append(event.name);
        }
        return result;
    }

    QList<Event> events;
};

/// Answers with the scripted results in order (false once the script is used up) and records the
/// reasons it was asked with.
class ScriptedBiometryService : public BiometryService {
public:
    QCoro::Task<bool> authenticate(QString reason) override
    {
        biometricReasons.append(reason);
        co_return next();
    }
    QCoro::Task<bool> authenticateWithPasscode(QString reason) override
    {
        passcodeReasons.append(reason);
        co_return next();
    }

    std::deque<bool> answers;
    QStringList biometricReasons;
    QStringList passcodeReasons;

private:
    bool next()
    {
        if (answers.empty()) {
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
