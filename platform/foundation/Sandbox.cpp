#include "platform/foundation/Sandbox.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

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

// `path` as a directory that only this user can enter, made when missing; empty when it cannot be.
QString privateDirectory(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return {};
    }
    if ((info.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0) {
        return {};
    }
    return path;
}

} // namespace

QString documentsPath()
{
    return QDir(root() + QStringLiteral("/Documents")).absolutePath();
}

QString documentsDirectory()
{
    return made(documentsPath());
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
    // The runtime directory is this user's alone by definition; the shared one needs our own folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        const QString directory = privateDirectory(QDir(runtime).absolutePath() + QStringLiteral("/vexa"));
        if (!directory.isEmpty()) {
            return directory;
        }
    }
    return privateDirectory(QDir::tempPath() + QStringLiteral("/vexa-") + QString::number(::geteuid()));
}

} // namespace platform::sandbox
