#pragma once

#include "columndescription.h"

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <vector>

namespace odbc {
class Connection;
} // namespace odbc

// Adds many rows to one table, in blocks. On PostgreSQL a block goes as one
// statement with one text parameter a column that the server splits into
// rows: psqlODBC runs ODBC parameter arrays as one insert a row, measured
// four times as slow. Elsewhere ODBC parameter arrays (ParameterBatch) over
// statements of many rows. The values are the drivers' text forms in UTF-8.
// Failures throw OdbcError with the driver's message.
class BulkInsert
{
public:
    struct Column
    {
        QString name;
        SqlType sqlType = SqlType::VarChar;
        quint64 size = 0; // characters of text; 0 when unknown
    };

    BulkInsert(
        odbc::Connection &connection, const QString &table, const std::vector<Column> &columns);
    ~BulkInsert();
    BulkInsert(const BulkInsert &) = delete;
    BulkInsert &operator=(const BulkInsert &) = delete;

    // The values of the row being filled; a column left unset is NULL.
    void setText(int column, QByteArrayView value);
    void setNull(int column);
    // Ends the row; a full block is written.
    void addRow();
    // Writes the rows added since the last block.
    void flush();

    class Writer;

private:
    std::unique_ptr<Writer> m_writer;
};
