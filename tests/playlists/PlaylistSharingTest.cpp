#include "playlists/DirectStream.h"
#include "playlists/PlaylistSharing.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

const QString host = QStringLiteral("vexa.example");

Playlist playlist(const QString& name, const QString& link, PlaylistSourceKind kind)
{
    return Playlist{7, name, link, 3, kind};
}

TEST(PlaylistSharing, ShareTexts)
{
    struct Case {
        const char* what;
        Playlist playlist;
        QString expected;
    };
    const QList<Case> cases{
        {"xtream: name and note, nothing of the link",
         playlist(QStringLiteral("My TV"), QStringLiteral(R"({"baseURL":"http://srv:8080","username":"joe"})"),
                  PlaylistSourceKind::xtream),
         QStringLiteral("My TV — Xtream API (credentials are not shared)")},
        {"file: the link stays readable",
         playlist(QStringLiteral("Local"), QStringLiteral("file://"), PlaylistSourceKind::file),
         QStringLiteral("https://vexa.example/playlist?name=Local&url=file://")},
        {"spaces",
         playlist(QStringLiteral("News and sport"), QStringLiteral("http://a.example/x.m3u"), PlaylistSourceKind::m3u),
         QStringLiteral("https://vexa.example/playlist?name=News%20and%20sport&url=http://a.example/x.m3u")},
        {"query syntax inside values",
         playlist(QStringLiteral("A & B = C+D? #1"), QStringLiteral("http://a.example/get.php?type=m3u&out=ts#top"),
                  PlaylistSourceKind::m3u),
         QStringLiteral("https://vexa.example/playlist?name=A%20%26%20B%20%3D%20C%2BD%3F%20%231"
                        "&url=http://a.example/get.php%3Ftype%3Dm3u%26out%3Dts%23top")},
        {"quotes, emoji, Cyrillic and right-to-left text",
         playlist(QStringLiteral("\"Кино\" 📺 עברית"), QStringLiteral(" http://a.example/ "), PlaylistSourceKind::m3u),
         QStringLiteral("https://vexa.example/playlist?name=%22%D0%9A%D0%B8%D0%BD%D0%BE%22%20%F0%9F%93%BA%20"
                        "%D7%A2%D7%91%D7%A8%D7%99%D7%AA&url=%20http://a.example/%20")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaylistSharing::shareText(c.playlist, host), c.expected) << c.what;
    }
}

TEST(PlaylistSharing, SharedLinkGivesBackTheNameAndLinkExactly)
{
    const Playlist shared = playlist(QStringLiteral("A&B=C+D?#x %"),
                                     QStringLiteral("http://u:p@a.example/get.php?username=u&password=p&t=1#f"),
                                     PlaylistSourceKind::m3u);
    const QUrl link(PlaylistSharing::shareText(shared, host), QUrl::StrictMode);
    ASSERT_TRUE(link.isValid());
    const QUrlQuery query(link);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded), shared.name);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded), shared.link);
    EXPECT_EQ(query.queryItems().size(), 2);
    EXPECT_TRUE(link.fragment().isNull());
}

TEST(PlaylistSharing, HelpPageByFirstPreferredLanguage)
{
    const QString english = QStringLiteral("https://vexa.example/vexa/faq_en.html");
    const QString russian = QStringLiteral("https://vexa.example/vexa/faq_ru.html");
    struct Case {
        QStringList languages;
        QString expected;
    };
    const QList<Case> cases{
        {{QStringLiteral("ru-RU")}, russian},
        {{QStringLiteral("ru"), QStringLiteral("en")}, russian},
        {{QStringLiteral("uk-UA"), QStringLiteral("ru")}, english},
        {{QStringLiteral("en-GB")}, english},
        {{QStringLiteral("RU")}, english},
        {{}, english},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaylistSharing::helpPageURL(c.languages, QStringLiteral("vexa.example")), QUrl(c.expected))
            << c.languages.join(u',').toStdString();
    }
    EXPECT_TRUE(PlaylistSharing::helpPageURL({}, QString()).isEmpty());
    EXPECT_TRUE(PlaylistSharing::helpPageURL({}, QStringLiteral("bad host")).isEmpty());
}

TEST(DirectStream, NamesOfTypedAddresses)
{
    const QString fallback = QStringLiteral("Stream");
    struct Case {
        const char* address;
        QString expected;
    };
    const QList<Case> cases{
        {"http://cdn.example/live/news.m3u8", QStringLiteral("news")},
        {"http://cdn.example/hls/INDEX.M3U8?token=abc#t", QStringLiteral("INDEX")},
        {"http://cdn.example/channels/sport/", QStringLiteral("sport")},
        {"http://cdn.example/.m3u8", fallback},
        {"http://cdn.example", fallback},
        {"http://cdn.example?x=1", fallback},
        {"http://cdn.example/", QStringLiteral("/")},
        {"http://cdn.example/My%20News.m3u8", QStringLiteral("My News")},
        {"http://cdn.example/a.m3u8.m3u8x", QStringLiteral("ax")},
        {"http://cdn.example/bad path", fallback},
        {"", fallback},
        {"news.m3u8", QStringLiteral("news")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DirectStream::directStreamName(QString::fromUtf8(c.address), fallback), c.expected) << c.address;
    }
}

TEST(DirectStream, WatchableAddresses)
{
    struct Case {
        const char* text;
        bool watchable;
    };
    const QList<Case> cases{
        {"http://a.example/1.m3u8", true}, {"HTTPS://A.EXAMPLE/1.TS", true}, {"httpfoo", true},
        {"ftp://a.example/1.ts", false},   {"a.example/1.m3u8", false},      {"", false},
        {"rtmp://a.example/live", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DirectStream::isWatchableAddress(QString::fromLatin1(c.text)), c.watchable) << c.text;
    }
    const Channel channel = DirectStream::transientChannel(QStringLiteral("HTTP://A/News.M3U8"), QStringLiteral("News"),
                                                           QStringLiteral("Direct"));
    EXPECT_EQ(channel, (Channel{0, QStringLiteral("News"), QStringLiteral("Direct"), QString(),
                                QStringLiteral("HTTP://A/News.M3U8"), false, std::nullopt, 0}));
}

} // namespace
