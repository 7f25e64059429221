#include "net/Gunzip.h"

#include "core/DomainError.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace net {

QByteArray gunzip(QByteArrayView data, qint64 outputLimit)
{
    if (data.isEmpty()) {
        throw DomainError::parsing(QStringLiteral("GZip data empty"));
    }
    constexpr qsizetype outputStep = 65536;
    // zlib counts input in 32 bits: larger inputs are offered in slices.
    constexpr qsizetype inputSlice = qsizetype(UINT_MAX);

    z_stream stream{};
    qsizetype inputOffset = std::min(data.size(), inputSlice);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(inputOffset);
    // 31: a gzip wrapper only, with a 32 KiB window.
    const int initialised = inflateInit2(&stream, 31);
    if (initialised != Z_OK) {
        throw DomainError::parsing(QStringLiteral("GZip inflateInit2 failed: %1").arg(initialised));
    }
    struct End {
        z_stream& stream;
        ~End() { inflateEnd(&stream); }
    } end{stream};

    QByteArray output;
    int status = Z_OK;
    do {
        if (stream.avail_in == 0 && inputOffset < data.size()) {
            const qsizetype slice = std::min(data.size() - inputOffset, inputSlice);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + inputOffset));
            stream.avail_in = uInt(slice);
            inputOffset += slice;
        }
        const qsizetype before = output.size();
        // One byte beyond the limit is room enough to tell that the data goes further.
        const qsizetype room = qsizetype(std::min<qint64>(outputStep, outputLimit + 1 - before));
        if (output.capacity() < before + room) {
            // Doubling keeps the copies of a growing output linear in its size; clamped, so that
            // the last doubling never reserves up to twice the limit.
            const qint64 doubled = std::max<qint64>(before + room, 2 * qint64(output.capacity()));
            output.reserve(qsizetype(std::min(doubled, outputLimit + 1)));
        }
        output.resize(before + room);
        stream.next_out = reinterpret_cast<Bytef*>(output.data() + before);
        stream.avail_out = uInt(room);
        status = inflate(&stream, Z_NO_FLUSH);
        output.resize(before + room - qsizetype(stream.avail_out));
        if (output.size() > outputLimit) {
            throw DomainError::parsing(QStringLiteral("GZip data inflates beyond %1 bytes").arg(outputLimit));
        }
    } while (status == Z_OK);

    if (status != Z_STREAM_END) {
        throw DomainError::parsing(QStringLiteral("GZip inflate failed (code %1)").arg(status));
    }
    return output;
}

} // namespace net
