#include "channels/ChannelFilterTag.h"

#include <QRegularExpression>

#include <array>
#include <mutex>

namespace {

struct CompiledTags {
    // Indexed like ChannelFilterTag::all(); an invalid expression stands for a row that failed to
    // compile, which never matches and is never offered.
    std::array<QRegularExpression, 7> expressions;
    std::array<bool, 7> valid{};
};

const CompiledTags& compiledTags()
{
    static CompiledTags tags;
    static std::once_flag once;
    std::call_once(once, [] {
        const QList<ChannelFilterTag>& table = ChannelFilterTag::all();
        for (qsizetype row = 0; row < table.size() && row < 7; ++row) {
            // The patterns carry ICU's meaning: "\b" and "\s" over Unicode, "(?i)" in the pattern.
            QRegularExpression expression(table[row].pattern, QRegularExpression::UseUnicodePropertiesOption);
            if (!expression.isValid()) {
                continue;
            }
            expression.optimize();
            tags.expressions[static_cast<size_t>(row)] = std::move(expression);
            tags.valid[static_cast<size_t>(row)] = true;
        }
    });
    return tags;
}

int rowOf(const QString& id)
{
    const QList<ChannelFilterTag>& table = ChannelFilterTag::all();
    for (qsizetype row = 0; row < table.size(); ++row) {
        if (table[row].id == id) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

bool search(int row, const QString& name)
{
    const CompiledTags& tags = compiledTags();
    if (row < 0 || row >= 7 || !tags.valid[static_cast<size_t>(row)]) {
        return false;
    }
    return tags.expressions[static_cast<size_t>(row)].match(name).hasMatch();
}

// Every alternative of the five resolution tags holds an ASCII digit or "hd"; the two bracketed
// tags need "[". A name without them is answered without running an expression.
bool mayHoldResolution(const QString& name)
{
    for (QChar c : name) {
        if (c >= u'0' && c <= u'9') {
            return true;
        }
    }
    return name.contains(u"hd", Qt::CaseInsensitive);
}

} // namespace

const QList<ChannelFilterTag>& ChannelFilterTag::all()
{
    static const QList<ChannelFilterTag> table{
        {QStringLiteral("4k"), QStringLiteral(R"((?i)(\b4k\b|\b2160p\b|uhd\s*4k))"), QStringLiteral("channels.filter.tag.4k")},
        {QStringLiteral("1080p"), QStringLiteral(R"((?i)(\b1080p\b|\b1080i\b|\bfhd\b|full\s*hd))"),
         QStringLiteral("channels.filter.tag.1080p")},
        {QStringLiteral("720p"), QStringLiteral(R"((?i)(\b720p\b|hd\s*720))"), QStringLiteral("channels.filter.tag.720p")},
        {QStringLiteral("576p"), QStringLiteral(R"((?i)(\b576p\b|\b576i\b))"), QStringLiteral("channels.filter.tag.576p")},
        {QStringLiteral("480p"), QStringLiteral(R"((?i)(\b480p\b|\b480i\b))"), QStringLiteral("channels.filter.tag.480p")},
        {QStringLiteral("not247"), QStringLiteral(R"((?i)\[\s*not\s*24/7\s*\])"), QStringLiteral("channels.filter.tag.not247")},
        {QStringLiteral("geo"), QStringLiteral(R"((?i)\[\s*geo-blocked\s*\]|\[\s*geoblocked\s*\]|\[\s*geo\s*blocked\s*\])"),
         QStringLiteral("channels.filter.tag.geo_blocked")},
    };
    return table;
}

namespace ChannelFilterTags {

bool matches(const QString& id, const QString& name)
{
    return search(rowOf(id), name);
}

ChannelTagMask maskOf(const QString& name)
{
    ChannelTagMask mask = 0;
    if (mayHoldResolution(name)) {
        for (int row = 0; row < 5; ++row) {
            if (search(row, name)) {
                mask |= static_cast<ChannelTagMask>(1u << row);
            }
        }
    }
    if (name.contains(u'[')) {
        for (int row = 5; row < 7; ++row) {
            if (search(row, name)) {
                mask |= static_cast<ChannelTagMask>(1u << row);
            }
        }
    }
    return mask;
}

ChannelTagMask bitOf(const QString& id)
{
    const int row = rowOf(id);
    if (row < 0 || !compiledTags().valid[static_cast<size_t>(row)]) {
        return 0;
    }
    return static_cast<ChannelTagMask>(1u << row);
}

ChannelTagMask maskOfIds(const QSet<QString>& ids)
{
    ChannelTagMask mask = 0;
    for (const QString& id : ids) {
        mask |= bitOf(id);
    }
    return mask;
}

} // namespace ChannelFilterTags
