#include "platform/foundation/WebAddress.h"

#include <gtest/gtest.h>

TEST(WebAddress, OnlyHttpAndHttpsWithAHost)
{
    struct Case {
        const char* url;
        bool web;
    };
    const Case cases[] = {
        {"http://host/a", true},       {"https://host:8443/", true}, {"HTTPS://Host/x", true},
        {"http:///path-only", false},  {"https:", false},            {"ftp://host/file", false},
        {"file:///etc/passwd", false}, {"mailto:a@b.example", false}, {"javascript:alert(1)", false},
        {"host/no-scheme", false},     {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::isWebAddress(QUrl(QString::fromLatin1(c.url))), c.web) << c.url;
    }
}
