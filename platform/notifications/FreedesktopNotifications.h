#pragma once
// A client of the desktop's notification service, org.freedesktop.Notifications on a D-Bus bus.
//
// Threading: main thread (or the thread of the bus connection's users); calls return tasks that
// resume on the calling thread. Signals come from the connection's event processing on this
// object's thread: actionInvoked when the user picks an action of one of our notifications,
// notificationClosed when one goes away. Nothing throws: a missing service, an error answer and a
// call that is not answered within the time limit all read as "no answer".

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <optional>

namespace platform::notifications {

class FreedesktopNotifications : public QObject {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");

    /// One call of Notify.
    struct Notice {
        QString applicationName;
        QString applicationIcon;
        QString summary;
        QString body;
        /// Pairs of action key and label; the key "default" is the click on the notification itself.
        QStringList actions;
        QVariantMap hints;
        qint32 expireTimeout = -1; // the server's choice
    };

    /// Listens for the service's signals on `bus` at once. Every call waits at most `callTimeout`.
    FreedesktopNotifications(QDBusConnection bus, std::chrono::milliseconds callTimeout, QObject* parent = nullptr);

    /// The service's capabilities ("actions", "body-markup", "sound", ...), or none when the
    /// service is missing, answers an error or does not answer in time.
    QCoro::Task<std::optional<QStringList>> capabilities();
    /// Shows `notice`; the service's id of the notification, or none as for capabilities().
    QCoro::Task<std::optional<quint32>> notify(Notice notice);

signals:
    void actionInvoked(quint32 id, const QString& actionKey);
    void notificationClosed(quint32 id);

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    QDBusConnection bus_;
    std::chrono::milliseconds callTimeout_;
};

} // namespace platform::notifications
