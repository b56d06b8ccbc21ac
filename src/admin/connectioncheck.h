#pragma once

#include <QString>
#include <QStringList>

class DatabaseConnection;
class OdbcError;
class QTextStream;
class Settings;

// torvenna-admin check: connects with the settings exactly as the program does,
// reads the catalogue's columns, counts its entries and asks the server whether
// the login may change them, without writing anything; advises on the data
// source's entry where psqlODBC would keep the whole catalogue in memory.
class ConnectionCheck
{
public:
    // command is how the user runs the tool, for the hints.
    ConnectionCheck(const Settings &settings, QString command);

    // One line on out (and a line of advice where the data source's entry
    // could serve better) and true when all is well; otherwise the failure and
    // what to do on err, and false.
    bool run(QTextStream &out, QTextStream &err) const;

private:
    // The first row of a query, every value as text.
    static QStringList firstRow(DatabaseConnection &connection, const QString &sql);
    QString connectHint(const OdbcError &error) const;
    QString readHint(const OdbcError &error, DatabaseConnection &connection) const;
    // Why the login cannot change the catalogue; empty when it can.
    QString whyNotWritable(DatabaseConnection &connection) const;
    // Whether psqlODBC keeps each result whole because the entry lacks UseDeclareFetch=1.
    bool readsWholeResult(const DatabaseConnection &connection) const;
    static QString serverName(DatabaseConnection &connection);

    const Settings &m_settings;
    QString m_command;
};
