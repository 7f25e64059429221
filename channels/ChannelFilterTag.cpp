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

// Text that every match of a row's expression holds: digits, which have no other case, and ASCII
// letters, compared by case folding as the expression's "(?i)" compares them (the Kelvin sign folds
// to "k"). A name without it is answered without running the expression.
bool mayMatch(int row, const QString& name)
{
    switch (row) {
    case 0:
        return name.contains(u"4k", Qt::CaseInsensitive) || name.contains(u"2160");
    case 1:
        return name.contains(u"1080") || name.contains(u"hd", Qt::CaseInsensitive);
    case 2:
        return name.contains(u"720");
    case 3:
        return name.contains(u"576");
    case 4:
        return name.contains(u"480");
    case 5:
        return name.contains(u"24/7");
    case 6:
        return name.contains(u"geo", Qt::CaseInsensitive);
    default:
        return true;
    }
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
    for (int row = 0; row < 7; ++row) {
        if (mayMatch(row, name) && search(row, name)) {
            mask |= static_cast<ChannelTagMask>(1u << row);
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
