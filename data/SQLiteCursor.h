#pragma once
// The current row of a running query, read in place from the statement: no copy of the row.

#include "data/SQLiteValue.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

struct sqlite3_stmt;

/// Valid only during the visit that receives it, on that thread. Columns are numbered from 0 in
/// the statement's order. As in SQLiteRow, a NULL or BLOB column, or a value of another kind,
/// reads as none.
class SQLiteCursor {
public:
    explicit SQLiteCursor(sqlite3_stmt* statement) : statement_(statement) {}

    int columnCount() const;
    QString columnName(int column) const;
    /// The number of the column that SQLite reports as `name`, or -1.
    int column(QStringView name) const;

    std::optional<qint64> integer(int column) const;
    std::optional<double> real(int column) const;
    std::optional<QString> text(int column) const;
    /// A text's UTF-8 bytes as SQLite holds them, valid until the cursor moves on.
    std::optional<std::string_view> utf8(int column) const;
    /// The value as SQLiteRow holds it: SQLiteNull for NULL and BLOB.
    SQLiteValue value(int column) const;

private:
    int type(int column) const;

    sqlite3_stmt* statement_;
};
