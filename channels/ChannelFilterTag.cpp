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

// A match takes a lock of its expression's shared state: threads that match with one expression at
// once queue on it. Each thread matches with copies of its own, made once from the compiled ones.
const std::array<QRegularExpression, 7>& threadExpressions()
{
    thread_local const std::array<QRegularExpression, 7> own = [] {
        const CompiledTags& tags = compiledTags();
        std::array<QRegularExpression, 7> copies;
        for (size_t row = 0; row < copies.size(); ++row) {
            if (tags.valid[row]) {
                copies[row] = QRegularExpression(tags.expressions[row].pattern(), tags.expressions[row].patternOptions());
                copies[row].optimize();
            }
        }
        return copies;
    }();
    return own;
}

bool search(int row, const QString& name)
{
    if (row < 0 || row >= 7 || !compiledTags().valid[static_cast<size_t>(row)]) {
        return false;
    }
    return threadExpressions()[static_cast<size_t>(row)].match(name).hasMatch();
}

// The rows whose expression may match: each needs text that stands in the name case-folded as it
// stands in every match, digits (which have no other case) or ASCII letters (which "(?i)" matches in
// either case, and "k" in the Kelvin sign too; all fold to the lower ASCII letter in every locale).
// One pass over the folded name; a name without such text is answered without the expression.
ChannelTagMask candidateRows(QStringView folded)
{
    struct Anchor {
        QStringView text;
        int row;
    };
    static constexpr Anchor anchors[] = {{u"4k", 0},  {u"2160", 0}, {u"1080", 1}, {u"hd", 1},  {u"720", 2},
                                         {u"576", 3}, {u"480", 4},  {u"24/7", 5}, {u"geo", 6}};
    ChannelTagMask rows = 0;
    for (qsizetype at = 0; at < folded.size(); ++at) {
        const QChar c = folded[at];
        if (c < u'1' || c > u'h') {
            continue; // begins no anchor
        }
        for (const Anchor& anchor : anchors) {
            if (anchor.text.front() == c && folded.sliced(at).startsWith(anchor.text)) {
                rows |= static_cast<ChannelTagMask>(1u << anchor.row);
            }
        }
    }
    return rows;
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
    return maskOf(name, name.toCaseFolded());
}

ChannelTagMask maskOf(const QString& name, QStringView foldedName)
{
    const ChannelTagMask candidates = candidateRows(foldedName);
    ChannelTagMask mask = 0;
    for (int row = 0; row < 7; ++row) {
        if ((candidates & (1u << row)) && search(row, name)) {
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
