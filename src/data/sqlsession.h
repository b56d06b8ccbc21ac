#pragma once

#include "columndescription.h"
#include "dbvalue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace odbc {
class Connection;
class Environment;
class Rowset;
class Statement;
} // namespace odbc

// The file name of the ODBC driver manager that is loaded unless another is given.
QString defaultDriverManager();

// The value of key in the entry of a user or system data source, as the
// driver reads it (through the ODBC installer library, which follows $ODBCINI);
// an empty string when the entry does not set it, nullopt when the installer
// library cannot be loaded.
std::optional<QString> dataSourceAttribute(const QString &dataSource, const QString &key);

// How the driver manager sees a data source name: not at all, usable, or
// listed with an entry that a connect would still report as not found.
struct DataSourceLookup
{
    enum class State { Missing, Usable, NoDriver, DriverMissing };
    State state = State::Missing;
    QString driver; // as the entry names it
};

// One connection with an environment of its own, for the data layer and for
// tools that run plain statements. Creating it loads the driver manager
// (DataLayerUnavailable when it is missing); failures throw OdbcError with the
// driver's message.
class SqlSession
{
public:
    explicit SqlSession(const QString &driverManager = defaultDriverManager());
    ~SqlSession();
    SqlSession(const SqlSession &) = delete;
    SqlSession &operator=(const SqlSession &) = delete;

    // One attempt, no prompt.
    void connect(const QString &dsn, const QString &user, const QString &password);
    // A connection string, for tools that create a database file.
    void driverConnect(const QString &connectionString);
    void disconnect();
    bool isConnected() const;

    // Runs a statement without parameters or results.
    void execute(const QString &sql);

    // Asks the driver manager itself (not odbcinst) about a data source.
    DataSourceLookup lookUpDataSource(const QString &name) const;

    // For the data layer's own statements.
    odbc::Connection &handle() { return *m_connection; }

private:
    // In this order: the connection goes before its environment.
    std::unique_ptr<odbc::Environment> m_environment;
    std::unique_ptr<odbc::Connection> m_connection;
};

// Runs a statement without parameters or results on a connection that the
// data layer holds (SqlSession::handle(), DatabaseConnection::handle()).
void execute(odbc::Connection &connection, const QString &sql);

// The rows of one query, read one at a time, every value as text.
class SqlCursor
{
public:
    SqlCursor(SqlSession &session, const QString &sql);
    SqlCursor(odbc::Connection &connection, const QString &sql);
    ~SqlCursor();
    SqlCursor(const SqlCursor &) = delete;
    SqlCursor &operator=(const SqlCursor &) = delete;

    int columnCount() const { return m_columnCount; }
    // What the driver reports of the result's columns.
    std::vector<ColumnDescription> columns();
    bool fetch();
    // Appends column (from 1) of the current row to out; false for NULL.
    bool read(int column, QByteArray &out);
    DbValue value(int column);

private:
    std::unique_ptr<odbc::Statement> m_statement;
    int m_columnCount = 0;
};

// The rows of one query read in blocks of bound buffers (see odbc::Rowset),
// every value as the driver's text: fewer calls a row than SqlCursor.
class SqlBlockCursor
{
public:
    SqlBlockCursor(odbc::Connection &connection, const QString &sql, int maxRows = 1000);
    ~SqlBlockCursor();
    SqlBlockCursor(const SqlBlockCursor &) = delete;
    SqlBlockCursor &operator=(const SqlBlockCursor &) = delete;

    int columnCount() const { return m_columnCount; }
    // Reads the next block; returns its number of rows, 0 at the end.
    int fetch();
    // Values of the block read last (column from 0), valid until the next fetch.
    bool isNull(int row, int column) const;
    QByteArrayView text(int row, int column) const;

private:
    std::unique_ptr<odbc::Statement> m_statement;
    std::unique_ptr<odbc::Rowset> m_rowset;
    int m_columnCount = 0;
};
