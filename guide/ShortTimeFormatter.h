#pragma once
// Times of day as the guide's rows and toasts write them: the locale's short format ("19:45",
// "7:45 PM") of the local time. The format is read once per locale, not once per row.
// One formatter per screen; main thread only.

#include <QDateTime>
#include <QLocale>
#include <QString>

class ShortTimeFormatter {
public:
    /// The local time of day of `moment` in `locale`'s short time format.
    QString text(const QDateTime& moment, const QLocale& locale) const;

private:
    mutable QLocale locale_{QLocale::c()};
    mutable QString format_;
};
