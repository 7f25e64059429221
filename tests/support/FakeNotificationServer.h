#pragma once
// A desktop notification service of the test's own: owns org.freedesktop.Notifications on a bus of
// the test's own over a connection of its own, records every Notify, and answers, fails or stays
// silent as the test says.

#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    enum class Behaviour { answer, fail, silent };

    struct Notification {
        QString applicationName;
        uint replacesId = 0;
        QString applicationIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        uint id = 0;
    };

    /// Registers on `bus` at once; isRegistered() tells whether that worked.
    explicit FakeNotificationServer(PrivateBus& bus,
                                    QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body")});
    ~FakeNotificationServer() override;

    bool isRegistered() const { return registered_; }
    void setBehaviour(Behaviour behaviour) { behaviour_ = behaviour; }
    const QList<Notification>& notifications() const { return notifications_; }
    int capabilityRequests() const { return capabilityRequests_; }
    /// Emits ActionInvoked for notification `id`, as a click does.
    void invokeAction(uint id, const QString& actionKey);

public slots:
    QStringList GetCapabilities(const QDBusMessage& message);
    uint Notify(const QString& applicationName, uint replacesId, const QString& applicationIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout,
                const QDBusMessage& message);
    void CloseNotification(uint id);

private:
    /// False when the call is answered by an error or not at all.
    bool answers(const QDBusMessage& message);

    QDBusConnection connection_;
    QStringList capabilities_;
    Behaviour behaviour_ = Behaviour::answer;
    QList<Notification> notifications_;
    QList<QDBusMessage> unanswered_;
    int capabilityRequests_ = 0;
    uint lastId_ = 0;
    bool registered_ = false;
};
