#pragma once
// Checks shared by the fuzz targets.

#include <QString>

/// Whether `text` holds any character that ends a line for the parsers.
inline bool hasLineBreak(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029) {
            return true;
        }
    }
    return false;
}
