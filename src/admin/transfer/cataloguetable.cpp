#include "cataloguetable.h"

#include "data/settings.h"
#include "data/sqlsession.h"

CatalogueTable::CatalogueTable(const Settings &settings)
    : m_settings(settings)
    , m_connection(settings)
{
}

void CatalogueTable::open()
{
    m_connection.open();
}

QString CatalogueTable::dataSourceName() const
{
    return m_settings.dataSourceName();
}

qint64 singleNumber(odbc::Connection &connection, const QString &sql)
{
    SqlCursor cursor(connection, sql);
    if (!cursor.fetch())
        return 0;
    QByteArray value;
    return cursor.read(1, value) ? value.trimmed().toLongLong() : 0;
}

qint64 CatalogueTable::count()
{
    return singleNumber(handle(), QStringLiteral("SELECT COUNT(*) FROM law_regulations"));
}

std::vector<ColumnDescription> CatalogueTable::describe(const QString &selectList)
{
    SqlCursor cursor(
        handle(), QStringLiteral("SELECT %1 FROM law_regulations WHERE 0 = 1").arg(selectList));
    return cursor.columns();
}

void CatalogueTable::deleteAll()
{
    execute(handle(), QStringLiteral("DELETE FROM law_regulations"));
}

void CatalogueTable::setSequencePastLargestId()
{
    if (!isPostgres())
        return;
    // setval(..., false) on an empty table: the next Id is 1.
    SqlCursor cursor(handle(),
        QStringLiteral("SELECT setval(pg_get_serial_sequence('law_regulations', 'id'), "
                       "COALESCE(MAX(id), 0) + 1, false) FROM law_regulations"));
    while (cursor.fetch()) { }
}

std::vector<BulkInsert::Column> CatalogueTable::insertColumns(
    const std::vector<ColumnDescription> &columns)
{
    std::vector<BulkInsert::Column> result;
    for (const ColumnDescription &column : columns) {
        BulkInsert::Column c { column.name, column.sqlType, column.size };
        if (c.sqlType == SqlType::Unknown || c.sqlType == SqlType::LongVarChar
            || c.sqlType == SqlType::WLongVarChar)
            c.sqlType = SqlType::VarChar;
        result.push_back(c);
    }
    return result;
}
