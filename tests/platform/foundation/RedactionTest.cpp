#include "platform/foundation/Redaction.h"

#include <gtest/gtest.h>

TEST(Redaction, RemovesEveryCredentialFormAndKeepsTheRest)
{
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"http://user:secret@host:8080/list.m3u", "http://host:8080/list.m3u"},
        {"http://host/player_api.php?username=bob&password=p%2Bw&action=get_live_streams",
         "http://host/player_api.php?username=&password=&action=get_live_streams"},
        {"http://host/live/bob/pw/123.ts", "http://host/live/123.ts"},
        {"http://host:80/movie/bob/pw/9.mkv", "http://host:80/movie/9.mkv"},
        {"http://host/series/bob/pw/77.mp4?x=1", "http://host/series/77.mp4?x=1"},
        {"https://epg.example/guide.xml.gz", "https://epg.example/guide.xml.gz"},
        {"not a url", "not a url"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::redactedUrl(QString::fromUtf8(c.input)).toStdString(), c.expected) << c.input;
    }
}

TEST(Redaction, CleansAddressesInsideTextAndLeavesOtherTextAlone)
{
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        // Error texts carry addresses among words; a "word:" prefix is no address.
        {"Cannot open http://bob:pw@host/live/bob/pw/1.ts: timed out", "Cannot open http://host/live/1.ts: timed out"},
        {"Xtream: auth failed", "Xtream: auth failed"},
        {"Error: something went wrong", "Error: something went wrong"},
        {"first http://a:b@one/x then rtmp://c:d@two/movie/c/d/5", "first http://one/x then rtmp://two/movie/5"},
        {"(https://host/get.php?username=bob&password=pw&type=m3u)", "(https://host/get.php?username=&password=&type=m3u)"},
        // An "@" left unencoded in a password still ends at the host.
        {"http://bob:p@ss@host:8080/list.m3u", "http://host:8080/list.m3u"},
        {"HTTP://Bob:PW@Host/live/bob/pw/1.ts", "HTTP://Host/live/1.ts"},
        // What is not a credential keeps its own spelling.
        {"http://host/\u043a\u0430\u043d\u0430\u043b.m3u8?a=b c", "http://host/\u043a\u0430\u043d\u0430\u043b.m3u8?a=b c"},
        {"http://host/live/bob/pw/1.ts#frag", "http://host/live/1.ts#frag"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::redactedUrl(QString::fromUtf8(c.input)).toStdString(), c.expected) << c.input;
    }
}

TEST(Redaction, EveryCredentialFormToItsRealEnd)
{
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        // User information with blanks, quotes and "@" goes up to the host, also inside text.
        {"http://bob:my pass@host/list.m3u", "http://host/list.m3u"},
        {"Cannot open http://bob:my pass@host:8080/x.m3u: refused", "Cannot open http://host:8080/x.m3u: refused"},
        {"http://bob:it's \"me\"@host", "http://host"},
        // Credential values run to the next item, over blanks, and stop at the quote that opened the address.
        {"http://host/get.php?username=bob&password=my pass&type=m3u", "http://host/get.php?username=&password=&type=m3u"},
        {"load http://host/get.php?password=my pass", "load http://host/get.php?password="},
        {"url=\"http://host/a?password=my pass\" status=403", "url=\"http://host/a?password=\" status=403"},
        {"http://host/a?password=pw\nnext line", "http://host/a?password=\nnext line"},
        {"timeout http://h/x?password=my pw | http://bob:my pw@host/live/bob/pw/1.ts",
         "timeout http://h/x?password= | http://host/live/1.ts"},
        // Every credential key, in any case, and nothing that only contains one.
        {"http://host/a?user=u&pass=p&pwd=w&token=t&auth=a&key=k&monkey=m&KEY=K",
         "http://host/a?user=&pass=&pwd=&token=&auth=&key=&monkey=m&KEY="},
        {"http://host/a?x=1#password=secret&y=2", "http://host/a?x=1#password=&y=2"},
        {"http://host/a#token=abc def", "http://host/a#token="},
        // Stream paths: the short provider form, time-shift, and a lone user after "/live/".
        {"http://host:8080/bob/pw/123.ts", "http://host:8080/123.ts"},
        {"http://host:8080/bob/pw/123", "http://host:8080/123"},
        {"http://host/timeshift/bob/pw/60/2024-01-01:10-00/5.ts", "http://host/timeshift/60/2024-01-01:10-00/5.ts"},
        {"http://host/live/bob", "http://host/live"},
        {"http://host/live/bob/pw/", "http://host/live/"},
        {"http://host/LIVE/bob/pw/1.m3u8", "http://host/LIVE/1.m3u8"},
        {"http://host/live/123456/654321", "http://host/live"},
        {"https://cdn.example/live/news.m3u8", "https://cdn.example/live/news.m3u8"},
        // Percent-encoded "/" and ";" stay inside their segment.
        {"http://host/live/bob/p%2Fw%3Bx/1.ts", "http://host/live/1.ts"},
        // The other names services give a secret.
        {"http://host/a?passwd=1&api_key=2&apikey=3&secret=4&access_token=5&API_KEY=6",
         "http://host/a?passwd=&api_key=&apikey=&secret=&access_token=&API_KEY="},
        // Addresses typed without a scheme.
        {"host:8080/get.php?username=u&password=p", "host:8080/get.php?username=&password="},
        {"Cannot open provider.tv/live/bob/pw/1.ts (refused)", "Cannot open provider.tv/live/1.ts (refused)"},
        {"[EPG] URL: 10.0.0.1:81/xmltv.php?username=u&password=p&type=xml \u2014 HTTP 404",
         "[EPG] URL: 10.0.0.1:81/xmltv.php?username=&password=&type=xml \u2014 HTTP 404"},
        {"\"[::1]:25461/bob/pw/7.ts\"", "\"[::1]:25461/7.ts\""},
        // An address inside a query value, percent-encoded or not.
        {"http://h/a?url=http%3A%2F%2Fu%3Ap%40host%2Fx&b=1", "http://h/a?url=http%3A%2F%2Fhost%2Fx&b=1"},
        {"http://h/a?url=host%3A8080%2Fget.php%3Fpassword%3Dp", "http://h/a?url=host%3A8080%2Fget.php%3Fpassword%3D"},
        {"http://h/a?next=http://u:p@host/x#f", "http://h/a?next=http://host/x#f"},
        // Not credentials: kept as written.
        {"and/or on 2024/01/15 at 10:30 see a/1/2/3.ts", "and/or on 2024/01/15 at 10:30 see a/1/2/3.ts"},
        {"mail bob@example.com/x or v1.2/3", "mail bob@example.com/x or v1.2/3"},
        {"http://h/a?url=http%3A%2F%2Fhost%2Fx", "http://h/a?url=http%3A%2F%2Fhost%2Fx"},
        {"https://epg.example/files/epg-de.xml?key_id=3", "https://epg.example/files/epg-de.xml?key_id=3"},
        {"https://cdn.example/a/b/c.m3u8", "https://cdn.example/a/b/c.m3u8"},
        {"mail bob@example.com about http://host/x", "mail bob@example.com about http://host/x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::redactedUrl(QString::fromUtf8(c.input)).toStdString(), c.expected) << c.input;
        // Telemetry cleans its values and the analytics service cleans them again.
        EXPECT_EQ(platform::redactedUrl(QString::fromUtf8(c.expected)).toStdString(), c.expected) << c.expected;
    }
}
