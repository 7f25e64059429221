#pragma once
// Builds database files the way older versions (or other programs) left them, with raw SQLite
// calls that bypass the store under test.

#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <gtest/gtest.h>

inline void rawExecute(const QString& path, const char* statements)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* message = nullptr;
    const int result = sqlite3_exec(db, statements, nullptr, nullptr, &message);
    EXPECT_EQ(result, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
