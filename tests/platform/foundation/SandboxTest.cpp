#include "platform/foundation/Sandbox.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Points XDG_RUNTIME_DIR and TMPDIR at directories of the test and puts them back afterwards.
class TemporaryPlaces {
public:
    TemporaryPlaces() : runtime_(qgetenv("XDG_RUNTIME_DIR")), tmp_(qgetenv("TMPDIR"))
    {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        qputenv("TMPDIR", shared.path().toUtf8());
    }
    ~TemporaryPlaces()
    {
        restore("XDG_RUNTIME_DIR", runtime_);
        restore("TMPDIR", tmp_);
    }

    TempDir runtime;
    TempDir shared;

private:
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    QByteArray runtime_;
    QByteArray tmp_;
};

mode_t modeOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 0777;
}

} // namespace

TEST(SandboxTemporaryDirectory, IsThisUsersOwnUnderTheRuntimeDirectory)
{
    TemporaryPlaces places;
    const QString directory = platform::sandbox::temporaryDirectory();
    EXPECT_EQ(directory, places.runtime.path() + QStringLiteral("/vexa"));
    EXPECT_EQ(modeOf(directory), 0700u);
}

TEST(SandboxTemporaryDirectory, WithoutARuntimeDirectoryIsAFolderOfItsOwnInTheSharedOne)
{
    TemporaryPlaces places;
    qunsetenv("XDG_RUNTIME_DIR");
    const QString expected = places.shared.path() + QStringLiteral("/vexa-") + QString::number(::geteuid());
    // Left open to others by an earlier run: closed again.
    ASSERT_TRUE(QDir().mkpath(expected));
    ASSERT_EQ(::chmod(QFile::encodeName(expected).constData(), 0777), 0);
    EXPECT_EQ(platform::sandbox::temporaryDirectory(), expected);
    EXPECT_EQ(modeOf(expected), 0700u);
}

TEST(SandboxTemporaryDirectory, RefusesALinkPlantedInItsPlace)
{
    TemporaryPlaces places;
    TempDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), places.runtime.path() + QStringLiteral("/vexa")));
    const QString shared = places.shared.path() + QStringLiteral("/vexa-") + QString::number(::geteuid());
    EXPECT_EQ(platform::sandbox::temporaryDirectory(), shared) << "the shared place is taken instead";
    ASSERT_TRUE(QFile::link(elsewhere.path(), shared + QStringLiteral("-")));
    ASSERT_TRUE(QDir(shared).removeRecursively());
    ASSERT_TRUE(QFile::rename(shared + QStringLiteral("-"), shared));
    EXPECT_EQ(platform::sandbox::temporaryDirectory(), QString());
}
