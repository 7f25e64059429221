#pragma once
// A fresh directory per test, removed afterwards.

#include <QString>
#include <QTemporaryDir>

class TempDir {
public:
    TempDir() { dir_.setAutoRemove(true); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};
