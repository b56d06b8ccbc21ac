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
// that would hit more than one row is rolled back and refused. Each write
// connects first when the connection was closed.
class RowWriter
{
public:
    using Fields = std::vector<std::unique_ptr<Field>>;
    using Values = std::vector<DbValue>;

    RowWriter(DatabaseConnection &connection, QString table, const Fields &fields,
        std::vector<int> keyColumns);

    // Sends the assigned fields; returns the row as the database now holds
    // it when it can be read back by its new key, else the values sent.
    Values insert(const Values &values, const std::vector<bool> &assigned);
    // The row's original values are read from the store. Throws DataError
    // when no row matches (changed or deleted meanwhile) or more than one does.
    void update(const RowStore &store, RowStore::RowId original, const Values &values,
        const std::vector<bool> &assigned);
    void remove(const RowStore &store, RowStore::RowId original);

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
    DbValue newKey(odbc::Statement &insert, bool returning);
    std::optional<Values> reread(int keyColumn, const DbValue &key);

    DatabaseConnection &m_connection;
    QString m_table;
    const Fields &m_fields;
    std::vector<int> m_keyColumns;
};
