#pragma once
// Stored programme-guide sources. Every operation leaves the caller's thread for the shared pool
// and resumes the caller; failures are the store's DomainError (persistence), passed on unchanged.

#include "core/TeleProgramSource.h"

#include <QCoroTask>
#include <QList>

class TeleProgramRepository {
public:
    virtual ~TeleProgramRepository() = default;

    virtual QCoro::Task<QList<TeleProgramSource>> fetchSources() = 0;
    /// Returns the new row id, or 0 when a source with this link is already stored (nothing changes).
    virtual QCoro::Task<qint64> insertSource(TeleProgramSource source) = 0;
    /// Writes the source's name and count into the row with its id.
    virtual QCoro::Task<void> updateSource(TeleProgramSource source) = 0;
    /// Writes only the channel count of the row `id`, so that a rename made meanwhile stays.
    virtual QCoro::Task<void> updateSourceCount(qint64 id, qint64 count) = 0;
    virtual QCoro::Task<void> deleteSource(TeleProgramSource source) = 0;
};
