#include "net/M3UPlaylistParser.h"

#include "platform/foundation/TextTrimming.h"

#include <QStringView>

namespace {

bool isLineBreak(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

/// The text between the double quote that follows `marker` and the next double quote.
QStringView quotedValue(QStringView line, QStringView marker)
{
    const qsizetype at = line.indexOf(marker);
    if (at < 0) {
        return {};
    }
    const qsizetype begin = at + marker.size();
    const qsizetype end = line.indexOf(u'"', begin);
    if (end < 0) {
        return {};
    }
    return line.sliced(begin, end - begin);
}

// Providers repeat a handful of groups and logos across thousands of entries: one shared copy
// each keeps a large playlist's memory close to its unique text.
class SharedTexts {
public:
    QString take(QStringView text)
    {
        if (text.isEmpty()) {
            return {};
        }
        if (text == last_) {
            return last_;
        }
        last_ = text.toString();
        return last_;
    }

private:
    QString last_;
};

} // namespace

QList<Channel> M3UPlaylistParser::parse(const QString& text) const
{
    static constexpr QStringView extinf = u"#EXTINF:";
    static constexpr QStringView groupMarker = u"group-title=\"";
    static constexpr QStringView logoMarker = u"tvg-logo=\"";

    QList<Channel> channels;
    QStringView pendingName;
    QStringView pendingGroup;
    QStringView pendingLogo;
    SharedTexts groups;

    const char16_t* const data = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    qsizetype begin = 0;
    while (begin < size) {
        qsizetype end = begin;
        while (end < size && !isLineBreak(data[end])) {
            ++end;
        }
        const QStringView line(data + begin, end - begin);
        begin = end + 1;
        if (line.isEmpty()) {
            continue;
        }
        if (line.startsWith(extinf)) {
            const qsizetype comma = line.lastIndexOf(u',');
            pendingName = comma < 0 ? QStringView() : platform::trimmedView(line.sliced(comma + 1));
            pendingGroup = quotedValue(line, groupMarker);
            pendingLogo = quotedValue(line, logoMarker);
        } else if (line.front() != u'#') {
            Channel channel;
            channel.streamUrl = line.toString();
            channel.name = pendingName.isEmpty() ? channel.streamUrl : pendingName.toString();
            channel.group = groups.take(pendingGroup);
            channel.imageUrl = pendingLogo.toString();
            channels.append(std::move(channel));
            pendingName = {};
            pendingGroup = {};
            pendingLogo = {};
        }
    }
    return channels;
}
