#include "guide/ShortTimeFormatter.h"

QString ShortTimeFormatter::text(const QDateTime& moment, const QLocale& locale) const
{
    if (format_.isEmpty() || locale != locale_) {
        locale_ = locale;
        format_ = locale.timeFormat(QLocale::ShortFormat);
    }
    return locale_.toString(moment.toLocalTime().time(), format_);
}
