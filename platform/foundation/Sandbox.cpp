#include "platform/foundation/Sandbox.h"

#include <QDir>
#include <QStandardPaths>

namespace platform::sandbox {
namespace {

QString overrideRoot()
{
    return qEnvironmentVariable("VEXA_HOME");
}

QString made(const QString& path)
{
    if (path.isEmpty() || !QDir().mkpath(path)) {
        return {};
    }
    return QDir(path).absolutePath();
}

QString xdg(const char* variable, const QString& fallbackUnderHome)
{
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty()) {
        base = QDir::homePath() + u'/' + fallbackUnderHome;
    }
    return base + QStringLiteral("/vexa");
}

QString root()
{
    const QString home = overrideRoot();
    return home.isEmpty() ? xdg("XDG_DATA_HOME", QStringLiteral(".local/share")) : home;
}

} // namespace

QString documentsDirectory()
{
    return made(root() + QStringLiteral("/Documents"));
}

QString libraryDirectory()
{
    return made(root() + QStringLiteral("/Library"));
}

QString applicationSupportDirectory()
{
    return made(root() + QStringLiteral("/Library/Application Support"));
}

QString cachesDirectory()
{
    const QString home = overrideRoot();
    return made(home.isEmpty() ? xdg("XDG_CACHE_HOME", QStringLiteral(".cache")) : home + QStringLiteral("/Caches"));
}

QString configDirectory()
{
    const QString home = overrideRoot();
    return made(home.isEmpty() ? xdg("XDG_CONFIG_HOME", QStringLiteral(".config")) : home);
}

QString temporaryDirectory()
{
    return QDir::tempPath();
}

} // namespace platform::sandbox
