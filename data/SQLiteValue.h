#pragma once
// Values bound to statements and read from rows.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

/// The NULL of a statement parameter.
struct SQLiteNull {
    friend bool operator==(SQLiteNull, SQLiteNull) = default;
};

/// A statement parameter or a column value: NULL, 64-bit integer, double or UTF-8 text.
using SQLiteValue = std::variant<SQLiteNull, qint64, double, QString>;

/// One row of a query: column name (as SQLite reports it) to value. A NULL or BLOB column is
/// absent from the row. Readers take an absent column, or a value of another kind, as none.
class SQLiteRow {
public:
    SQLiteRow(std::shared_ptr<const QStringList> columns, std::vector<SQLiteValue> values)
        : columns_(std::move(columns)), values_(std::move(values))
    {
    }

    /// The value of the column; nullptr when absent (NULL, BLOB or no such column).
    const SQLiteValue* value(QStringView column) const
    {
        for (qsizetype index = 0; index < columns_->size(); ++index) {
            if ((*columns_)[index] == column) {
                const SQLiteValue& found = values_[static_cast<size_t>(index)];
                return std::holds_alternative<SQLiteNull>(found) ? nullptr : &found;
            }
        }
        return nullptr;
    }
    bool contains(QStringView column) const { return value(column) != nullptr; }

    std::optional<qint64> integer(QStringView column) const { return as<qint64>(column); }
    std::optional<double> real(QStringView column) const { return as<double>(column); }
    std::optional<QString> text(QStringView column) const { return as<QString>(column); }

    const QStringList& columns() const { return *columns_; }

private:
    template <typename T>
    std::optional<T> as(QStringView column) const
    {
        const SQLiteValue* found = value(column);
        if (found == nullptr) {
            return std::nullopt;
        }
        if (const T* typed = std::get_if<T>(found)) {
            return *typed;
        }
        return std::nullopt;
    }

    // Shared by every row of one result; NULL and BLOB columns hold SQLiteNull.
    std::shared_ptr<const QStringList> columns_;
    std::vector<SQLiteValue> values_;
};

using SQLiteRows = std::vector<SQLiteRow>;
