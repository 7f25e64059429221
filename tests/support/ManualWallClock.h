#pragma once
// A clock that stands still until the test moves it.

#include "platform/foundation/WallClock.h"

class ManualWallClock final : public platform::WallClock {
public:
    explicit ManualWallClock(QDateTime start = QDateTime::currentDateTime()) : current_(std::move(start)) {}

    QDateTime now() const override { return current_; }
    void set(const QDateTime& moment) { current_ = moment; }
    void advance(qint64 seconds) { current_ = current_.addSecs(seconds); }

private:
    QDateTime current_;
};
