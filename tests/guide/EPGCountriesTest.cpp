#include "BuildSettings.h"
#include "guide/EPGCountries.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(EPGCountries, EightyOneCountriesInOrderWithUniqueUpperCaseCodes)
{
    const QList<EPGCountryEntry>& all = EPGCountries::all();
    ASSERT_EQ(all.size(), 81);
    EXPECT_EQ(all.constFirst(), (EPGCountryEntry{QStringLiteral("Albania"), QStringLiteral("AL")}));
    EXPECT_EQ(all.constLast(), (EPGCountryEntry{QStringLiteral("Zimbabwe"), QStringLiteral("ZW")}));
    EXPECT_EQ(all[8], (EPGCountryEntry{QStringLiteral("Bosnia & Herzegovina"), QStringLiteral("BA")}));
    EXPECT_EQ(all[75], (EPGCountryEntry{QStringLiteral("United Kingdom"), QStringLiteral("GB")}));
    QSet<QString> codes;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const EPGCountryEntry& entry = all[i];
        EXPECT_EQ(entry.code.size(), 2);
        EXPECT_EQ(entry.code, entry.code.toUpper());
        codes.insert(entry.code);
        if (i > 0) {
            EXPECT_LT(all[i - 1].name, entry.name) << "alphabetical by English name";
        }
    }
    EXPECT_EQ(codes.size(), 81);
    EXPECT_EQ(&EPGCountries::all(), &all) << "made once and shared";
}

TEST(EPGCountries, GuideAddressIsHttpsOnTheGuideHostWithTheLowerCaseCode)
{
    const QString host = QString::fromUtf8(BuildSettings::guideHost);
    for (const EPGCountryEntry& entry : EPGCountries::all()) {
        EXPECT_EQ(entry.guideURL(), QStringLiteral("https://") + host + QStringLiteral("/files/epg-") + entry.code.toLower() +
                                        QStringLiteral(".xml"));
    }
    const EPGCountryEntry us{QStringLiteral("United States"), QStringLiteral("US")};
    EXPECT_TRUE(us.guideURL().endsWith(QStringLiteral("/files/epg-us.xml")));
    EXPECT_FALSE(host.contains(QStringLiteral("://"))) << "the setting is a host name";
}

TEST(EPGCountries, FlagsAreRegionalIndicatorsOfTheCodesLetters)
{
    EXPECT_EQ(EPGCountries::flagEmoji(QStringLiteral("GB")), QString::fromUcs4(U"\U0001F1EC\U0001F1E7"));
    EXPECT_EQ(EPGCountries::flagEmoji(QStringLiteral("gb")), EPGCountries::flagEmoji(QStringLiteral("GB")));
    EXPECT_EQ(EPGCountries::flagEmoji(QString()), QString());
    // A digit is no letter but its sum is a scalar all the same: kept, though it is no indicator.
    EXPECT_EQ(EPGCountries::flagEmoji(QStringLiteral("1")), QString::fromUcs4(U"\U0001F1D6"));
    // A sum beyond the last scalar is skipped.
    EXPECT_EQ(EPGCountries::flagEmoji(QString::fromUcs4(U"\U0010FFFFA")), QString::fromUcs4(U"\U0001F1E6"));
    for (const EPGCountryEntry& entry : EPGCountries::all()) {
        const QList<uint> scalars = entry.flag().toUcs4();
        ASSERT_EQ(scalars.size(), 2) << entry.code.toStdString();
        EXPECT_EQ(scalars[0], 0x1F1E6u + uint(entry.code[0].unicode() - u'A'));
        EXPECT_EQ(scalars[1], 0x1F1E6u + uint(entry.code[1].unicode() - u'A'));
    }
}
