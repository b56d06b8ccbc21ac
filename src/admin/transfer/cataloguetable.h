#pragma once

#include "data/bulkinsert.h"
#include "data/columndescription.h"
#include "data/connection.h"

#include <QString>
#include <vector>

class Settings;

// The configured catalogue's table law_regulations, through the program's
// own connection (the settings' data source, user and password).
class CatalogueTable
{
public:
    explicit CatalogueTable(const Settings &settings);

    // Connects; throws OdbcError with the driver's message.
    void open();
    DatabaseConnection &connection() { return m_connection; }
    odbc::Connection &handle() { return m_connection.handle(); }
    bool isPostgres() const { return m_connection.dbms() == DatabaseConnection::Dbms::PostgreSQL; }
    bool isSqlite() const { return m_connection.dbms() == DatabaseConnection::Dbms::SQLite; }
    QString dataSourceName() const;

    qint64 count();
    // The columns of a query on the table that returns no row.
    std::vector<ColumnDescription> describe(const QString &selectList);
    void deleteAll();
    // On PostgreSQL the key's sequence goes past the largest Id, so that the
    // next entry the program adds does not collide with a restored one.
    void setSequencePastLargestId();

    // The columns of an insert as the table describes them; text sizes as declared.
    static std::vector<BulkInsert::Column> insertColumns(
        const std::vector<ColumnDescription> &columns);

private:
    const Settings &m_settings;
    DatabaseConnection m_connection;
};

// One value of a query as a number; 0 for NULL.
qint64 singleNumber(odbc::Connection &connection, const QString &sql);
