#pragma once
// gzip data to bytes, with zlib. Pure; any thread (CPU-bound: run it on the pool).

#include <QByteArray>
#include <QByteArrayView>

namespace net {

/// The bytes of the first gzip member of `data`; bytes after its end are ignored. Throws
/// DomainError::parsing: "GZip data empty"; "GZip inflateInit2 failed: <code>"; "GZip inflate
/// failed (code <code>)" (a truncated stream gives -5); and, when the output would grow beyond
/// `outputLimit` bytes, "GZip data inflates beyond <limit> bytes" (a small bomb cannot exhaust
/// memory).
QByteArray gunzip(QByteArrayView data, qint64 outputLimit);

} // namespace net
