#pragma once
// A D-Bus message bus of the test's own: a dbus-daemon started for this object and stopped with it.
// Tests run in parallel under one dbus-run-session, so a well-known name such as the desktop's
// notification service would be shared between them on the session bus; here it is not.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

class PrivateBus {
public:
    /// Starts the daemon and waits for its address; isRunning() tells whether that worked.
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }
    /// A new connection to the bus; every connection ends with this object.
    QDBusConnection connect();

private:
    QProcess daemon_;
    QString address_;
    QStringList connectionNames_;
};
