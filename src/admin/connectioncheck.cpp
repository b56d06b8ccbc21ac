/*
 * Tests the configured data source in steps, each of which needs the one before: a name, a
 * connection, the table with its columns, the entry count and the right to write. The first
 * failure ends the run with a message on err. Failures to connect or read also get a hint chosen
 * from the SQLSTATE and the message text. One connection, opened in run(), serves all later steps,
 * and firstRow() fetches their single-row answers.
 */
#include "connectioncheck.h"

#include "adminmessages.h"
#include "data/catalogueschema.h"
#include "data/connection.h"
#include "data/dataerror.h"
#include "data/field.h"
#include "data/resultset.h"
#include "data/settings.h"
#include "data/sqlsession.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// Put into the SQL as text, both bare and inside single quotes, so it has to stay a plain
// identifier that needs no quoting.
const QString table = QStringLiteral("law_regulations");

// Used only in the hints. The check tests privileges, not membership, so a login with direct
// grants passes too.
const QString readingGroup = QStringLiteral("torvenna_readers");
const QString writingGroup = QStringLiteral("torvenna_writers");

// Matching ignores case but depends on the wording, so ordinary phrases are found only in English
// messages. The SQLSTATE tests do not depend on the language.
bool says(const OdbcError &error, const char *text)
{
    return error.message().contains(QLatin1String(text), Qt::CaseInsensitive);
}

} // namespace

// Keeps a reference to the settings, which must outlive the check.
ConnectionCheck::ConnectionCheck(const Settings &settings, QString command)
    : m_settings(settings)
    , m_command(std::move(command))
{
}

bool ConnectionCheck::run(QTextStream &out, QTextStream &err) const
{
    const QString dsn = m_settings.dataSourceName();
    if (dsn.isEmpty()) {
        err << AdminMessages::checkNoDataSourceName(m_command) << Qt::endl;
        return false;
    }
    try {
        DatabaseConnection connection(m_settings);
        // The inner handlers add a hint that fits their step and catch only OdbcError; other
        // DataErrors pass on to the outer handler.
        try {
            connection.open();
        } catch (const OdbcError &error) {
            err << AdminMessages::checkCannotConnect(dsn, error.message(), connectHint(error))
                << Qt::endl;
            return false;
        }

        qint64 entries = 0;
        try {
            ResultSet columns(connection);
            // The condition is never true, so no rows come back, but the result still describes
            // all its columns, however large the table is.
            columns.setSql(QStringLiteral("select * from %1 where 1 = 0").arg(table));
            columns.open();
            QStringList missing;
            // The program's views bind to them by name.
            for (const CatalogueSchema::Column &column : CatalogueSchema::all) {
                const QString name = QString::fromLatin1(column.name);
                // Missing names are collected rather than reported one at a time, so a single run
                // shows them all.
                if (!columns.findField(name))
                    missing << name;
            }
            if (!missing.isEmpty()) {
                err << AdminMessages::checkMissingColumns(table, missing) << Qt::endl;
                return false;
            }
            entries = firstRow(connection, QStringLiteral("select count(*) from %1").arg(table))
                          .value(0)
                          .toLongLong();
        } catch (const OdbcError &error) {
            err << AdminMessages::checkCannotRead(
                table, error.message(), readHint(error, connection))
                << Qt::endl;
            return false;
        }

        // Outside the inner handlers: if one of its queries fails, the outer handler reports it
        // without a hint.
        const QString why = whyNotWritable(connection);
        if (!why.isEmpty()) {
            err << AdminMessages::checkCannotWrite(entries, table, dsn, why) << Qt::endl;
            return false;
        }
        out << AdminMessages::checkOk(entries, table, dsn, serverName(connection)) << Qt::endl;
        // Advice only; the check still succeeds.
        if (readsWholeResult(connection))
            out << AdminMessages::checkAdviceDeclareFetch(dsn) << Qt::endl;
        return true;
    } catch (const DataError &error) {
        // The settings' own failures (a password file others can read), or a
        // query of the check's that the server refused.
        err << AdminMessages::checkFailed(error.message()) << Qt::endl;
        return false;
    }
}

// A query without rows gives an empty list. Callers read it with value(), which then returns an
// empty string instead of going out of range.
QStringList ConnectionCheck::firstRow(DatabaseConnection &connection, const QString &sql)
{
    ResultSet query(connection);
    query.setSql(sql);
    query.open();
    QStringList values;
    if (query.isEmpty())
        return values;
    for (int i = 0; i < query.fieldCount(); ++i)
        values << query.field(i)->asString();
    return values;
}

// libpq's and the driver manager's own words tell the causes apart.
QString ConnectionCheck::connectHint(const OdbcError &error) const
{
    const QString login = m_settings.databaseUser();
    // The first match wins, so the order counts: a message with both "password authentication
    // failed" and "could not connect" gets the password hint. Keep specific causes above the broad
    // ones at the end.
    if (error.sqlState() == u"IM002")
        return AdminMessages::hintNoDataSource(m_settings.dataSourceName(), m_command);
    if (error.sqlState() == u"IM003" || says(error, "can't open lib"))
        return AdminMessages::hintNoDriver();
    if (says(error, "[SQLite]"))
        return AdminMessages::hintNoDatabaseFile(m_settings.dataSourceName(), m_command);
    // The last text also covers other methods, such as "Peer authentication failed".
    if (says(error, "password authentication failed") || says(error, "no password supplied")
        || says(error, "password is required") || says(error, "authentication failed"))
        return AdminMessages::hintPassword(login, m_command);
    if (says(error, "no pg_hba.conf entry") || says(error, "pg_hba.conf rejects"))
        return AdminMessages::hintNotAccepted();
    // There is no connection to ask, so the names come from the message: 'port 5433 failed: FATAL:
    // permission denied for database "laws"' gives "laws" and "5433". A part that is not found
    // becomes an empty string.
    if (says(error, "permission denied for database")) {
        const QString text = error.message();
        return AdminMessages::hintNoConnectRight(login,
            QRegularExpression(QStringLiteral("database \"([^\"]+)\"")).match(text).captured(1),
            QRegularExpression(QStringLiteral("port (\\d+)")).match(text).captured(1), m_command);
    }
    // Both texts are needed, since a missing role is also reported as one that "does not exist".
    if (says(error, "database \"") && says(error, "does not exist"))
        return AdminMessages::hintNoDatabase();
    if (says(error, "read-only") || says(error, "hot standby"))
        return AdminMessages::hintNoWritableServer();
    if (says(error, "could not connect") || says(error, "connection refused")
        || says(error, "could not translate host name") || says(error, "timeout expired")
        || says(error, "no route to host") || says(error, "network is unreachable"))
        return AdminMessages::hintUnreachable();
    return AdminMessages::hintOther(m_settings.dataSourceName(), m_command);
}

QString ConnectionCheck::readHint(const OdbcError &error, DatabaseConnection &connection) const
{
    // PostgreSQL is recognised by its state for an undefined table, SQLite by its wording. "does
    // not exist" alone would also match a missing column.
    if (error.sqlState() == u"42P01" || says(error, "no such table")
        || (says(error, "relation") && says(error, "does not exist")))
        return AdminMessages::hintNoTable(table);
    if (error.sqlState() == u"42501" || says(error, "permission denied")) {
        // Stands in for the database name if the query below fails; the port is then empty. That
        // failure is swallowed because the hint is still of use.
        QStringList where { QStringLiteral("DATABASE") };
        try {
            where = firstRow(
                connection, QStringLiteral("select current_database(), inet_server_port()"));
        } catch (const DataError &) {
        }
        return AdminMessages::hintGrantGroup(
            m_settings.databaseUser(), where.value(0), readingGroup, where.value(1));
    }
    return AdminMessages::hintOther(m_settings.dataSourceName(), m_command);
}

QString ConnectionCheck::whyNotWritable(DatabaseConnection &connection) const
{
    switch (connection.dbms()) {
    case DatabaseConnection::Dbms::PostgreSQL: {
        // The key's sequence only when the key has one (serial or identity).
        const QStringList row = firstRow(connection,
            QStringLiteral("select current_setting('transaction_read_only'), "
                           "has_table_privilege('%1', 'INSERT'), "
                           "has_table_privilege('%1', 'UPDATE'), "
                           "has_table_privilege('%1', 'DELETE'), "
                           "coalesce(has_sequence_privilege(pg_get_serial_sequence('%1', 'id'), "
                           "'USAGE'), true), current_database(), inet_server_port()")
                .arg(table));
        // The indexes follow the select: 0 read-only state, 1 to 3 table privileges, 4 sequence, 5
        // database, 6 port. The read-only state comes first because on such a server granted
        // privileges do not help.
        if (row.value(0) == u"on")
            return AdminMessages::readOnlyServer();
        // Booleans read as "1"/"0" or "True"/"False", as the data source says.
        const auto granted = [&](int i) { return row.value(i) == u"1" || row.value(i) == u"True"; };
        QStringList missing;
        // A login that may only insert ends up with "UPDATE on law_regulations" and "DELETE on
        // law_regulations" in the list.
        for (const auto &[column, privilege] :
            { std::pair { 1, "INSERT" }, { 2, "UPDATE" }, { 3, "DELETE" } }) {
            if (!granted(column))
                missing << QStringLiteral("%1 on %2").arg(QLatin1String(privilege), table);
        }
        // A key without a sequence makes the privilege function return null, which coalesce turns
        // into true, so nothing is added here.
        if (!granted(4))
            missing << QStringLiteral("USAGE on its key's sequence");
        if (missing.isEmpty())
            return QString();
        return AdminMessages::missingPrivileges(missing,
            AdminMessages::hintGrantGroup(
                m_settings.databaseUser(), row.value(5), writingGroup, row.value(6)));
    }
    case DatabaseConnection::Dbms::SQLite: {
        const QString file = firstRow(connection, QStringLiteral("pragma database_list")).value(2);
        const QFileInfo info(file);
        // The folder must be writable too, because SQLite creates its journal next to the
        // database.
        if (!file.isEmpty() && (!info.isWritable() || !QFileInfo(info.absolutePath()).isWritable()))
            return AdminMessages::readOnlyFile(file);
        return QString();
    }
    case DatabaseConnection::Dbms::Other:
        break;
    }
    // For other databases the privileges are not queried; only the connection's own read-only
    // state counts.
    return connection.isReadOnly() ? AdminMessages::readOnlyServer() : QString();
}

// psqlODBC reads the entry's UseDeclareFetch as a number; without it the
// driver holds every row of a result as well as the program.
bool ConnectionCheck::readsWholeResult(const DatabaseConnection &connection) const
{
    // Other drivers for PostgreSQL are left out, as the setting belongs to psqlODBC.
    if (connection.dbms() != DatabaseConnection::Dbms::PostgreSQL
        || !connection.driverName().contains(u"psqlodbc", Qt::CaseInsensitive))
        return false;
    const std::optional<QString> value
        = dataSourceAttribute(m_settings.dataSourceName(), QStringLiteral("UseDeclareFetch"));
    // Text that is empty or not a number converts to 0 and leads to the advice just as "0" does;
    // "1" does not. With no value at all there is no advice.
    return value && value->trimmed().toInt() == 0;
}

QString ConnectionCheck::serverName(DatabaseConnection &connection)
{
    // The name only completes the success message, so a failed query falls back to the general
    // wording instead of failing the check.
    try {
        switch (connection.dbms()) {
        case DatabaseConnection::Dbms::PostgreSQL:
            // Keeps the part before the first blank: "16.3 (Debian 16.3-1)" becomes "16.3".
            return QStringLiteral("PostgreSQL ")
                + firstRow(connection, QStringLiteral("show server_version"))
                      .value(0)
                      .section(u' ', 0, 0);
        case DatabaseConnection::Dbms::SQLite:
            return QStringLiteral("SQLite ")
                + firstRow(connection, QStringLiteral("select sqlite_version()")).value(0);
        case DatabaseConnection::Dbms::Other:
            break;
        }
    } catch (const DataError &) {
    }
    return QStringLiteral("an ODBC database");
}
