#include "connection.h"

#include "messages.h"
#include "odbc.h"
#include "settings.h"

DatabaseConnection::DatabaseConnection(
    const Settings &settings, QObject *parent, const QString &driverManager)
    : QObject(parent)
    , m_settings(settings)
    , m_session(driverManager)
{
}

DatabaseConnection::~DatabaseConnection() = default;

void DatabaseConnection::open()
{
    if (m_session.isConnected())
        return;
    // The settings are read at each attempt, so a fixed configuration works
    // without a restart.
    const QString dataSourceName = m_settings.dataSourceName();
    if (dataSourceName.isEmpty())
        throw OdbcError(Messages::dataSourceNotFound(), QStringLiteral("IM002"), 0);
    m_session.connect(dataSourceName, m_settings.databaseUser(), m_settings.databasePassword());

    const odbc::Connection &connection = m_session.handle();
    const QString name = connection.info(SQL_DBMS_NAME);
    if (name.contains(u"sqlite", Qt::CaseInsensitive))
        m_dbms = Dbms::SQLite;
    else if (name.contains(u"postgres", Qt::CaseInsensitive))
        m_dbms = Dbms::PostgreSQL;
    else
        m_dbms = Dbms::Other;
    m_driverName = connection.info(SQL_DRIVER_NAME);
    const QString quote = connection.info(SQL_IDENTIFIER_QUOTE_CHAR).trimmed();
    m_quote = quote.isEmpty() ? QStringLiteral("\"") : quote;
    m_readOnly = connection.info(SQL_DATA_SOURCE_READ_ONLY) == u"Y";
}

void DatabaseConnection::close()
{
    m_session.disconnect();
}

void DatabaseConnection::noteFailure(const OdbcError &error)
{
    // The handle still says connected: the failure tells, or else the driver
    // when asked (psqlODBC may first report a lost server as HY000).
    if (error.isConnectionLost() || m_session.handle().isDead())
        m_session.disconnect();
}

bool DatabaseConnection::isConnected() const
{
    return m_session.isConnected();
}
