// Any bytes, read as UTF-8 text, parse without a crash into channels that keep the parser's rules.

#include "net/M3UPlaylistParser.h"

#include "tests/fuzz/LineBreaks.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<Channel> channels = M3UPlaylistParser().parse(text);
    for (const Channel& channel : channels) {
        if (channel.streamUrl.isEmpty() || channel.streamUrl.startsWith(u'#') || hasLineBreak(channel.streamUrl)
            || channel.name.isEmpty() || hasLineBreak(channel.name) || channel.id != 0) {
            std::abort();
        }
    }
    return 0;
}
