#pragma once

#include <QString>

/// A saved programme-guide source: one row of the Teleprogram table.
struct TeleProgramSource {
    qint64 id = 0;        // assigned by the store on insert
    qint64 programId = 0; // 0 for every source the program adds
    QString link;         // unique among sources
    QString name;
    qint64 count = 0;     // channels in the guide

    friend bool operator==(const TeleProgramSource&, const TeleProgramSource&) = default;
};
