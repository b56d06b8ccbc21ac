#include "sqlsession.h"

#include "odbc.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <odbcinst.h>

QString defaultDriverManager()
{
#ifdef Q_OS_WIN
    return QStringLiteral("odbc32");
#else
    return QStringLiteral("libodbc.so.2");
#endif
}

std::optional<QString> dataSourceAttribute(const QString &dataSource, const QString &key)
{
#ifdef Q_OS_WIN
    QLibrary installer(QStringLiteral("odbccp32"));
#else
    QLibrary installer(QStringLiteral("libodbcinst.so.2"));
#endif
    // The narrow entry point: unixODBC reads the files as bytes, UTF-8 here.
    using GetProfileString = int (*)(LPCSTR, LPCSTR, LPCSTR, LPSTR, int, LPCSTR);
    const auto getProfileString
        = reinterpret_cast<GetProfileString>(installer.resolve("SQLGetPrivateProfileString"));
    if (!getProfileString)
        return std::nullopt;
    char buffer[1024] = {};
    const int length = getProfileString(dataSource.toUtf8().constData(), key.toUtf8().constData(),
        "", buffer, sizeof buffer, "odbc.ini");
    return QString::fromUtf8(buffer, qBound(0, length, int(sizeof buffer) - 1));
}

SqlSession::SqlSession(const QString &driverManager)
    : m_environment(std::make_unique<odbc::Environment>(driverManager))
    , m_connection(std::make_unique<odbc::Connection>(*m_environment))
{
}

SqlSession::~SqlSession() = default;

void SqlSession::connect(const QString &dsn, const QString &user, const QString &password)
{
    m_connection->connect(dsn, user, password);
}

void SqlSession::driverConnect(const QString &connectionString)
{
    m_connection->driverConnect(connectionString);
}

void SqlSession::disconnect()
{
    m_connection->disconnect();
}

DataSourceLookup SqlSession::lookUpDataSource(const QString &name) const
{
    DataSourceLookup lookup;
    for (const auto &[source, driver] : m_environment->dataSources()) {
        if (source.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        lookup.driver = driver;
        // An entry may name an installed driver or the driver's library file.
        if (driver.isEmpty())
            lookup.state = DataSourceLookup::State::NoDriver;
        else if (m_environment->drivers().contains(driver, Qt::CaseInsensitive)
            || (QDir::isAbsolutePath(driver) && QFileInfo(driver).isFile()))
            lookup.state = DataSourceLookup::State::Usable;
        else
            lookup.state = DataSourceLookup::State::DriverMissing;
        return lookup;
    }
    return lookup;
}

bool SqlSession::isConnected() const
{
    return m_connection->isConnected();
}

void SqlSession::execute(const QString &sql)
{
    m_connection->execute(sql);
}

void execute(odbc::Connection &connection, const QString &sql)
{
    connection.execute(sql);
}

SqlCursor::SqlCursor(SqlSession &session, const QString &sql)
    : SqlCursor(session.handle(), sql)
{
}

SqlCursor::SqlCursor(odbc::Connection &connection, const QString &sql)
    : m_statement(std::make_unique<odbc::Statement>(connection))
{
    m_statement->execute(sql);
    m_columnCount = m_statement->columnCount();
}

SqlCursor::~SqlCursor() = default;

std::vector<ColumnDescription> SqlCursor::columns()
{
    return m_statement->describeColumns();
}

bool SqlCursor::fetch()
{
    return m_statement->fetch();
}

bool SqlCursor::read(int column, QByteArray &out)
{
    return m_statement->getData(column, out);
}

DbValue SqlCursor::value(int column)
{
    return m_statement->value(column);
}

SqlBlockCursor::SqlBlockCursor(odbc::Connection &connection, const QString &sql, int maxRows)
    : m_statement(std::make_unique<odbc::Statement>(connection))
{
    m_statement->execute(sql);
    const std::vector<ColumnDescription> columns = m_statement->describeColumns();
    m_columnCount = int(columns.size());
    m_rowset = std::make_unique<odbc::Rowset>(
        *m_statement, columns, std::vector<CellKind>(columns.size(), CellKind::Text), maxRows);
}

SqlBlockCursor::~SqlBlockCursor() = default;

int SqlBlockCursor::fetch()
{
    return m_rowset->fetch();
}

bool SqlBlockCursor::isNull(int row, int column) const
{
    return m_rowset->isNull(row, column);
}

QByteArrayView SqlBlockCursor::text(int row, int column) const
{
    return m_rowset->text(row, column);
}
