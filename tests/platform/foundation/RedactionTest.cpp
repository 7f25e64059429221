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
