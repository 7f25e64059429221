#pragma once
// The progress and byte-count reports of a streamed download, counted as if bytes arrived one by
// one: a chunk that crosses several thresholds reports each of them. Not thread-safe; one per
// download, called on the download's thread.

#include "core/NetworkClient.h"

#include <QByteArrayView>

#include <optional>

namespace net {

/// "Content-Length" read as an optional sign and decimal digits only, within 64 bits; nothing
/// for any other text. Positive values only count as a known length.
std::optional<qint64> expectedContentLength(QByteArrayView headerValue);

class DownloadProgress {
public:
    static constexpr qint64 minimumStep = 65536;

    /// `expectedLength`: a known length (1 or more) or nothing. Either callback may be empty.
    DownloadProgress(std::optional<qint64> expectedLength, NetworkClient::ProgressCallback progress,
                     NetworkClient::ByteCountCallback byteCount);

    bool isLengthKnown() const { return length_ > 0; }
    qint64 step() const { return step_; }

    /// `total`: bytes received so far, after the latest chunk.
    void received(qint64 total);
    /// The end of a data download: 1.0 with a known length, else the total to the byte counter.
    void finishData(qint64 total);

private:
    qint64 length_ = 0;
    qint64 step_ = minimumStep;
    qint64 threshold_ = minimumStep;
    NetworkClient::ProgressCallback progress_;
    NetworkClient::ByteCountCallback byteCount_;
};

} // namespace net
