#pragma once

#include "dbvalue.h"
#include "field.h"
#include "rowstore.h"

#include <memory>
#include <optional>
#include <vector>

class DatabaseConnection;
namespace odbc {
class Statement;
}

// Writes single rows of one table. A row is found again by the table's key
// and, for optimistic locking, by the original values of the fields being
// written; without a key, by all its original values. An update or delete
// that would hit any number of rows but one, or whose count is unknown, is
// rolled back and refused. An insert and its read-back are one transaction.
// Each write connects first when the connection was closed.
class RowWriter
{
public:
    using Fields = std::vector<std::unique_ptr<Field>>;
    using Values = std::vector<DbValue>;

    RowWriter(DatabaseConnection &connection, QString table, const Fields &fields,
        std::vector<int> keyColumns);

    // Sends the assigned fields; returns the row as the database now holds
    // it when it can be read back, else the values sent. A commit whose
    // answer was lost says that the row may have been saved.
    Values insert(const Values &values, const std::vector<bool> &assigned);
    // The row's original values are read from the store. Throws DataError
    // when no row matches (changed or deleted meanwhile) or more than one does.
    void update(const RowStore &store, RowStore::RowId original, const Values &values,
        const std::vector<bool> &assigned);
    void remove(const RowStore &store, RowStore::RowId original);

    enum class Write { Update, Delete };
    // Throws DataError unless the statement wrote exactly one row.
    static void requireOneRow(qint64 rows, Write write);

    // The key columns of the table as the driver reports them, as field indexes;
    // the auto-increment fields when it reports none or cannot tell.
    static std::vector<int> primaryKey(
        DatabaseConnection &connection, const QString &table, const Fields &fields);

private:
    Values insertRow(const Values &values, const std::vector<bool> &assigned);
    QString quoted(const QString &name) const;
    void bind(odbc::Statement &statement, const Field &field, const DbValue &value) const;
    QString locate(odbc::Statement &statement, const RowStore &store, RowStore::RowId original,
        const std::vector<int> &compared) const;
    Values returnedRow(odbc::Statement &insert, const Values &sent);
    DbValue newKey();
    std::optional<Values> reread(int keyColumn, const DbValue &key);

    DatabaseConnection &m_connection;
    QString m_table;
    const Fields &m_fields;
    std::vector<int> m_keyColumns;
};
