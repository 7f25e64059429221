#pragma once
// Every test program keeps its settings, data and caches in a directory of its own: the user's
// real ones stay untouched, and test programs that ctest runs side by side never see each other's
// stored defaults (a switch one test sets must not reach a test of another process).

#include <QByteArray>
#include <QTemporaryDir>

#include <cstdlib>

class PrivateHomes {
public:
    PrivateHomes()
    {
        if (!directory_.isValid()) {
            std::abort(); // a test program must never fall back to the user's own directories
        }
        const QByteArray root = directory_.path().toUtf8();
        qputenv("XDG_CONFIG_HOME", root + "/config");
        qputenv("XDG_DATA_HOME", root + "/data");
        qputenv("XDG_CACHE_HOME", root + "/cache");
    }

private:
    QTemporaryDir directory_;
};
