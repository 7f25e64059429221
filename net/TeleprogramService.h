#pragma once
// Loads programme guides by URL: memory cache, then file cache, then the network; unpacks gzip,
// decodes, parses, and falls back to an older copy when a download or parse fails.
//
// Threading: call loadProgram on the main thread (the network client lives there); it resumes
// there, and the callbacks run there. Unpacking, decoding, parsing and the file cache run on the
// shared pool. The memory cache is guarded by a lock that is never held across any of that work;
// invalidateProgram and the cache operations may be called from any thread.
// The service must outlive its running loads (the container keeps it for the program's life).

#include "core/EPGParsing.h"
#include "core/NetworkClient.h"
#include "core/TvProgram.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class TeleprogramService {
public:
    using ProgressCallback = NetworkClient::ProgressCallback;
    using ByteCountCallback = NetworkClient::ByteCountCallback;
    using DownloadedCallback = std::function<void()>;

    /// Copies younger than this (in seconds) are fresh; a save time in the future counts as fresh.
    static constexpr double cacheLifetime = 86400;
    /// Unpacked guides may not grow beyond this many bytes.
    static constexpr qint64 defaultInflateLimit = qint64(2) << 30;

    TeleprogramService(std::shared_ptr<NetworkClient> networkClient, std::shared_ptr<EPGParsing> parser,
                       qint64 inflateLimit = defaultInflateLimit);

    /// The guide at `url` (the text as given is the cache key). With a progress or byte-count
    /// callback the download is streamed; `downloaded` is called once the bytes are in, before
    /// unpacking. Throws DomainError::validation("Invalid epg url"), the network client's errors,
    /// DomainError::parsing for unpacking, decoding and parsing, unless an older copy answers.
    QCoro::Task<TvProgram> loadProgram(QString url, ProgressCallback progress = {},
                                       DownloadedCallback downloaded = {}, ByteCountCallback byteCount = {});

    /// Forgets the memory copy of exactly `url` and deletes its cache file. Never fails.
    void invalidateProgram(const QString& url);

    // The steps of a load, open for the screens' tests and tools.

    /// The "EPGCache" folder in the caches directory, or nothing without a caches directory.
    static std::optional<QString> cacheDirectory();
    /// The fresh file copy of `url` and its save time (seconds since 1970); nothing on any miss.
    /// Parses on the calling thread.
    std::optional<std::pair<TvProgram, double>> readDiskCache(const QString& url) const;
    /// Writes the cache file of `url` (atomically: a temporary file renamed); failures are ignored.
    static void writeDiskCache(const QString& url, const QString& text, double savedAt);
    void storeInMemory(const QString& url, TvProgram program, double cachedAt);
    /// The 64-bit djb2 hash of the UTF-8 bytes of `url`, in lowercase hexadecimal.
    static QString epgCacheFileName(const QString& url);
    static bool isGzip(QByteArrayView data);
    /// Unpacked bytes as UTF-8, else as ISO Latin-1. Throws like net::gunzip.
    QString gunzipText(QByteArrayView data) const;

private:
    struct CachedEPG {
        TvProgram program;
        double cachedAt = 0;
    };

    std::optional<CachedEPG> memoryCopy(const QString& url) const;
    QCoro::Task<std::optional<std::pair<TvProgram, double>>> readDiskCacheInBackground(QString url) const;
    QString unpackedText(const QString& url, const QByteArray& data) const;

    QHash<QString, CachedEPG> cache; // guarded by cacheLock
    std::shared_ptr<NetworkClient> networkClient;
    std::shared_ptr<EPGParsing> parser;
    qint64 inflateLimit;
    mutable std::mutex cacheLock;
};
