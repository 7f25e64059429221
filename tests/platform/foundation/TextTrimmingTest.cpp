#include "platform/foundation/TextTrimming.h"

#include <gtest/gtest.h>

using platform::TrimSet;

TEST(TextTrimming, TrimsEachClassAtBothEnds)
{
    struct Case {
        QString input;
        TrimSet set;
        QString expected;
    };
    const QString nbsp = QString(QChar(0x00A0));
    const QString ideographic = QString(QChar(0x3000));
    const QString lineSeparator = QString(QChar(0x2028));
    const QString nel = QString(QChar(0x0085));
    const Case cases[] = {
        {QStringLiteral(" \tname\t "), TrimSet::whitespaces, QStringLiteral("name")},
        {nbsp + QStringLiteral("a b") + ideographic, TrimSet::whitespaces, QStringLiteral("a b")},
        {QStringLiteral("\r\nname\n"), TrimSet::whitespaces, QStringLiteral("\r\nname\n")},
        {QStringLiteral("\r\n\v\fname") + nel + lineSeparator, TrimSet::newlines, QStringLiteral("name")},
        {QStringLiteral(" name "), TrimSet::newlines, QStringLiteral(" name ")},
        {QStringLiteral(" \r\n name \n\t"), TrimSet::whitespacesAndNewlines, QStringLiteral("name")},
        {QStringLiteral(" \n "), TrimSet::whitespacesAndNewlines, QString()},
        {QString(), TrimSet::whitespacesAndNewlines, QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::trimmed(c.input, c.set), c.expected) << c.input.toStdString();
    }
}
