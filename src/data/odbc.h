#pragma once

#include "cell.h"
#include "columndescription.h"
#include "dbvalue.h"
#include "odbcapi.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

// A thin RAII layer on the ODBC C API: ANSI entry points, UTF-8 text,
// parameters bound as SQL_C_CHAR, values read as SQL_C_CHAR one at a time or
// in blocks (Rowset). Only the data layer's own sources include it; the rest
// of the program reaches the database through SqlSession, DatabaseConnection
// and ResultSet.
namespace odbc {

class Environment
{
public:
    explicit Environment(const QString &libraryFileName);
    ~Environment();
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

    const Api &api() const { return m_library.api(); }
    SQLHENV handle() const { return m_env.env; }

private:
    // Owns the handle from its allocation on, so that a constructor that
    // fails after it frees it too.
    struct Handle
    {
        explicit Handle(const Api &api)
            : api(api)
        {
        }
        ~Handle();
        Handle(const Handle &) = delete;
        Handle &operator=(const Handle &) = delete;

        const Api &api;
        SQLHENV env = SQL_NULL_HENV;
    };

    Library m_library;
    Handle m_env;
};

class Connection
{
public:
    explicit Connection(Environment &env);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // One attempt; throws OdbcError with the driver's message.
    void connect(const QString &dsn, const QString &user, const QString &password);
    // A connection string, for tools that create a database file.
    void driverConnect(const QString &connectionString);
    void disconnect();
    bool isConnected() const { return m_connected; }

    QString info(SQLUSMALLINT infoType) const;
    // An information type whose value is a bit mask; 0 when the driver does not say.
    SQLUINTEGER infoMask(SQLUSMALLINT infoType) const;
    const Api &api() const { return m_env.api(); }
    SQLHDBC handle() const { return m_dbc; }

    // Runs a statement without parameters or results.
    void execute(const QString &sql);

private:
    Environment &m_env;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
};

class Statement
{
public:
    explicit Statement(Connection &connection);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Parameters are bound as SQL_C_CHAR; sqlType tells the driver what the
    // database expects so that dates and booleans convert on its side.
    void addParameter(const DbValue &value, SqlType sqlType = SqlType::VarChar, quint64 size = 0,
        int decimalDigits = 0);
    void execute(const QString &sql);
    void primaryKeys(const QString &table);

    int columnCount();
    std::vector<ColumnDescription> describeColumns();
    bool fetch();
    // Reads column (from 1) of the current row as text; appends to out and
    // returns false for NULL.
    bool getData(int column, QByteArray &out);
    DbValue value(int column);
    qint64 rowCount();

    Connection &connection() const { return m_connection; }
    const Api &api() const { return m_api; }
    SQLHSTMT handle() const { return m_stmt; }

private:
    Connection &m_connection;
    const Api &m_api;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    // Bound buffers must outlive the execute.
    std::vector<QByteArray> m_paramData;
    std::vector<SQLLEN> m_paramLengths;
    struct Param
    {
        bool isNull;
        SQLSMALLINT sqlType;
        SQLULEN size;
        SQLSMALLINT digits;
    };
    std::vector<Param> m_params;
    char m_buffer[4096];
};

// Reads the result of an executed statement in blocks of rows: the columns
// are bound (SQLBindCol) to buffers of a row array, text as SQL_C_CHAR and
// the typed kinds as SQL_C_SBIGINT, SQL_C_TYPE_DATE and SQL_C_BIT. A column
// too wide to bind, and a value longer than its buffer, is read whole with
// SQLGetData. A driver that refuses row arrays, or cannot position on a row
// of a block, is read one row at a time.
class Rowset
{
public:
    Rowset(Statement &statement, const std::vector<ColumnDescription> &columns,
        const std::vector<CellKind> &kinds, int maxRows);
    ~Rowset();
    Rowset(const Rowset &) = delete;
    Rowset &operator=(const Rowset &) = delete;

    // Reads the next block; returns its number of rows, 0 at the end.
    int fetch();

    int columnCount() const { return int(m_columns.size()); }
    CellKind kind(int column) const { return m_columns[size_t(column)].kind; }
    bool isNull(int row, int column) const
    {
        return m_columns[size_t(column)].indicators[size_t(row)] == SQL_NULL_DATA;
    }
    // The value is text: a text column's, or a typed one's that only its text tells right.
    bool isText(int row, int column) const
    {
        const Column &c = m_columns[size_t(column)];
        return c.kind == CellKind::Text || c.whole[size_t(row)];
    }
    QByteArrayView text(int row, int column) const
    {
        const Column &c = m_columns[size_t(column)];
        if (c.whole[size_t(row)])
            return c.wholeValues[size_t(row)];
        return QByteArrayView(
            c.data.get() + size_t(row) * c.width, qsizetype(c.indicators[size_t(row)]));
    }
    qint64 integer(int row, int column) const
    {
        return reinterpret_cast<const SQLBIGINT *>(m_columns[size_t(column)].data.get())[row];
    }
    CellDate date(int row, int column) const;
    bool boolean(int row, int column) const
    {
        return m_columns[size_t(column)].data[size_t(row)] != 0;
    }

private:
    struct Column
    {
        CellKind kind = CellKind::Text;
        bool bound = false;
        SQLLEN width = 0; // bytes of one row's buffer
        std::unique_ptr<char[]> data;
        std::vector<SQLLEN> indicators;
        // Cells read with SQLGetData instead of from the buffer.
        std::vector<quint8> whole;
        std::vector<QByteArray> wholeValues;
    };

    void readApart(int rows);
    void position(int row);
    void readWhole(Column &column, int index, int row);

    Statement &m_statement;
    const Api &m_api;
    std::vector<Column> m_columns;
    SQLULEN m_blockRows = 1;
    SQLULEN m_rowsFetched = 0;
    std::vector<SQLUSMALLINT> m_status;
    std::vector<CellDate> m_suspectDates;
    bool m_done = false;
};

// Throws OdbcError with the messages of all the handle's diagnostic records,
// one a line, and the first record's SQLSTATE.
[[noreturn]] void raise(const Api &api, SQLSMALLINT handleType, SQLHANDLE handle);
inline bool succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

} // namespace odbc
