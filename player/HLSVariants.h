#pragma once
// Reading the variant streams of an HLS master playlist. Pure; any thread; Qt Core only.

#include <QList>
#include <QString>

#include <optional>

/// One "#EXT-X-STREAM-INF:" entry with its address line.
struct HLSVariant {
    qint64 bandwidth = 0; // bits per second; at least 1
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<double> frameRate; // finite when present
    QString uri;                     // the address line as written (trimmed), relative or absolute

    friend bool operator==(const HLSVariant&, const HLSVariant&) = default;
};

/// The variants of `text` in playlist order. Lines end at any line break (a CR LF pair leaves an
/// empty line); a tag's attributes are split at every comma, quoted or not, and names compare
/// without case. A tag without a BANDWIDTH of at least 1, or whose next non-empty line is a tag or
/// comment, yields nothing. Never fails: an unusable text gives an empty list.
QList<HLSVariant> parseHLSVariants(const QString& text);

/// Ascending bandwidth; variants of equal bandwidth keep their order.
void sortHLSVariants(QList<HLSVariant>& variants);
