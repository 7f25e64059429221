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
