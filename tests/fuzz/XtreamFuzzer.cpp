// Any bytes, read as a server's answer by every Xtream Codes decoder, either give rows that keep the
// decoders' rules or fail with DomainError or JSONReadError; nothing else.

#include "core/DomainError.h"
#include "net/JSONReadError.h"
#include "net/XtreamCodesAPI.h"

#include <cstdlib>

namespace {

/// The id rule: trimmed, not empty, not "<null>".
bool isUsableId(const QString& id)
{
    return !id.isEmpty() && id == id.trimmed() && id != QStringLiteral("<null>");
}

template <typename Decode, typename Check>
void decodeEach(const QByteArray& body, Decode decode, Check check)
{
    try {
        for (const auto& row : decode(body)) {
            if (!isUsableId(row.id) || !check(row)) {
                std::abort();
            }
        }
    } catch (const DomainError&) {
    } catch (const JSONReadError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace XtreamCodesAPI;
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<QString> message = serverErrorMessage(body); message && message->isEmpty()) {
        std::abort();
    }
    try {
        checkLoginAnswer(body);
    } catch (const DomainError&) {
    } catch (const JSONReadError&) {
    }
    auto any = [](const auto&) { return true; };
    auto live = [](const XtreamStreamItem& row) { return row.streamId == row.id && !row.containerExtension; };
    auto movie = [](const XtreamStreamItem& row) {
        return row.streamId == row.id && row.containerExtension && !row.containerExtension->isEmpty();
    };
    auto episode = [](const XtreamEpisodeItem& row) {
        return row.streamId == row.id && !row.containerExtension.isEmpty();
    };
    decodeEach(body, decodeCategories, any);
    decodeEach(body, decodeLiveStreams, live);
    decodeEach(body, decodeVodStreams, movie);
    decodeEach(body, decodeSeries, any);
    decodeEach(body, decodeSeriesInfo, episode);
    return 0;
}
