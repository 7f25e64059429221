#include "platform/foundation/Localization.h"

#include <gtest/gtest.h>

namespace {

const QString sample = QStringLiteral("Sample");

} // namespace

TEST(Localization, LooksUpTheLocaleLanguageThenEnglishThenTheKey)
{
    struct Case {
        const char* locale;
        const char* key;
        QString expected;
    };
    const Case cases[] = {
        {"ru_RU", "greeting", QStringLiteral("Привет")},
        {"ru", "greeting", QStringLiteral("Привет")},
        {"en_GB", "greeting", QStringLiteral("Hello")},
        {"ru_RU", "only.english", QStringLiteral("Only in English")},
        {"de_DE", "greeting", QStringLiteral("Hello")},
        {"ru_RU", "missing.key", QStringLiteral("missing.key")},
        {"en", "not.text", QStringLiteral("not.text")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::localizedString(QString::fromLatin1(c.key), sample, QLocale(QString::fromLatin1(c.locale))),
                  c.expected)
            << c.locale << " " << c.key;
    }
}

TEST(Localization, EmptyTableNameMeansTheDefaultTable)
{
    EXPECT_EQ(platform::localizedString(QStringLiteral("common.ok"), QString(), QLocale(QStringLiteral("ru"))),
              QStringLiteral("OK"));
}

TEST(Localization, MissingTableGivesTheKey)
{
    EXPECT_EQ(platform::localizedString(QStringLiteral("greeting"), QStringLiteral("NoSuchTable"), QLocale::c()),
              QStringLiteral("greeting"));
}
