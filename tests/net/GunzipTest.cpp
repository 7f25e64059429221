#include "core/DomainError.h"
#include "net/Gunzip.h"
#include "net/TeleprogramService.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

/// `size` zero bytes packed as gzip, made without holding them: they pack about a thousand to one.
QByteArray packedZeros(qint64 size)
{
    z_stream stream{};
    deflateInit2(&stream, 1, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    static const QByteArray zeros(1 << 20, '\0');
    QByteArray packed;
    char out[1 << 16];
    qint64 left = size;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        const qint64 slice = std::min<qint64>(left, zeros.size());
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        stream.avail_in = uInt(slice);
        left -= slice;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            status = deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            packed.append(out, qsizetype(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return packed;
}

} // namespace

TEST(Gunzip, OutputNeverReservesBeyondTheLimit)
{
    // 700,000 bytes: the next doubling after 512 KiB would reserve 1 MiB.
    const QByteArray output = net::gunzip(packedZeros(700000), 700000);
    EXPECT_EQ(output.size(), 700000);
    EXPECT_LE(output.capacity(), 700001);
    try {
        net::gunzip(packedZeros(700001), 700000);
        ADD_FAILURE() << "inflated past the limit";
    } catch (const DomainError& error) {
        EXPECT_EQ(error, DomainError::parsing(QStringLiteral("GZip data inflates beyond 700000 bytes")));
    }
}

TEST(Gunzip, GuidesStopAtHalfAGibibyte)
{
    // About 600 KB packed: small enough to arrive, too large to unpack into a desktop's memory.
    const qint64 halfGibibyte = qint64(512) << 20;
    try {
        net::gunzip(packedZeros(halfGibibyte + 1), TeleprogramService::defaultInflateLimit);
        ADD_FAILURE() << "inflated past the limit";
    } catch (const DomainError& error) {
        EXPECT_EQ(error, DomainError::parsing(QStringLiteral("GZip data inflates beyond 536870912 bytes")));
    }
}
