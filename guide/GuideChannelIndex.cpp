#include "guide/GuideChannelIndex.h"

#include "platform/foundation/TextTrimming.h"

#include <QRegularExpression>

#include <array>

namespace {

bool isKeyCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || (c >= u'а' && c <= u'я') || c == u'ё' ||
           c == u'і' || c == u'ї' || c == u'є' || c == u'ґ';
}

bool isPlainAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

/// NFC, then trimmed and lower-cased. ASCII text is its own composition and skips that step.
QString composedTrimmedLower(const QString& text)
{
    const QString composed = isPlainAscii(text) ? text : text.normalized(QString::NormalizationForm_C);
    return platform::trimmedView(composed, platform::TrimSet::whitespacesAndNewlines).toString().toLower();
}

QString addressKey(const QString& address)
{
    return composedTrimmedLower(address);
}

void keepFirst(QHash<QString, qsizetype>& index, const QString& key, qsizetype position)
{
    if (!key.isEmpty() && !index.contains(key)) {
        index.insert(key, position);
    }
}

} // namespace

QString normalizedChannelKey(const QString& text)
{
    const QString lower = composedTrimmedLower(text);
    QString key;
    key.reserve(lower.size());
    for (const QChar c : lower) {
        if (isKeyCharacter(c.unicode())) {
            key.append(c);
        }
    }
    return key;
}

QString channelTvgId(const QString& name)
{
    // Every pattern names tvg-id: most names do not, and skip the expressions.
    if (!name.contains(QStringLiteral("tvg-id"), Qt::CaseInsensitive)) {
        return {};
    }
    static const std::array<QRegularExpression, 3> patterns = [] {
        std::array<QRegularExpression, 3> list{
            QRegularExpression(QStringLiteral(R"re(tvg-id\s*=\s*"([^"]+)")re"), QRegularExpression::CaseInsensitiveOption),
            QRegularExpression(QStringLiteral(R"re(tvg-id\s*=\s*'([^']+)')re"), QRegularExpression::CaseInsensitiveOption),
            QRegularExpression(QStringLiteral(R"re(\[\s*tvg-id\s*:\s*([^\]]+)\])re"),
                               QRegularExpression::CaseInsensitiveOption),
        };
        for (QRegularExpression& pattern : list) {
            pattern.optimize();
        }
        return list;
    }();
    for (const QRegularExpression& pattern : patterns) {
        const QRegularExpressionMatch found = pattern.match(name);
        if (found.hasMatch() && found.hasCaptured(1)) {
            return found.captured(1);
        }
    }
    return {};
}

GuideChannelIndex::GuideChannelIndex(QList<Channel> channels) : channels_(std::move(channels))
{
    byAddress_.reserve(channels_.size());
    byName_.reserve(channels_.size());
    for (qsizetype i = 0; i < channels_.size(); ++i) {
        const Channel& channel = channels_[i];
        keepFirst(byAddress_, addressKey(channel.streamUrl), i);
        keepFirst(byName_, normalizedChannelKey(channel.name), i);
        if (const QString tvgId = channelTvgId(channel.name); !tvgId.isEmpty()) {
            keepFirst(byTvgId_, normalizedChannelKey(tvgId), i);
        }
    }
}

std::optional<Channel> GuideChannelIndex::match(const TvChannelItem& guideChannel) const
{
    if (const QString address = addressKey(guideChannel.url); !address.isEmpty()) {
        if (const auto found = byAddress_.constFind(address); found != byAddress_.constEnd()) {
            return at(*found);
        }
    }
    if (const QString id = normalizedChannelKey(guideChannel.id); !id.isEmpty()) {
        const qsizetype byName = byName_.value(id, -1);
        const qsizetype byTvgId = byTvgId_.value(id, -1);
        if (byName >= 0 || byTvgId >= 0) {
            return at(byName < 0 ? byTvgId : byTvgId < 0 ? byName : std::min(byName, byTvgId));
        }
    }
    if (const QString name = normalizedChannelKey(guideChannel.displayName); !name.isEmpty()) {
        if (const auto found = byName_.constFind(name); found != byName_.constEnd()) {
            return at(*found);
        }
    }
    return std::nullopt;
}

std::optional<Channel> GuideChannelIndex::at(qsizetype position) const
{
    return channels_.at(position);
}
