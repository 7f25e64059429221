#pragma once
// Pictures of screens for a person to look at, saved as PNG files into the directory that
// VEXA_SHOTS names (run under Xvfb). Without the variable the cases skip themselves.

#include "tests/app/ScreenWindow.h"

#include <QDir>
#include <QString>
#include <QTest>
#include <QWidget>

class Screenshots {
public:
    /// False when VEXA_SHOTS is not set: the case then skips.
    bool open()
    {
        directory_ = qEnvironmentVariable("VEXA_SHOTS");
        return !directory_.isEmpty() && QDir().mkpath(directory_);
    }

    /// Lets `milliseconds` of loads and fades pass, then saves the window as <name>.png.
    void shoot(QWidget& window, const QString& name, int milliseconds = 500) const
    {
        QTest::qWait(milliseconds);
        ScreenWindow::settle();
        window.grab().save(directory_ + u'/' + name + QStringLiteral(".png"));
    }

    const QString& directory() const { return directory_; }

private:
    QString directory_;
};
