#pragma once

#include "dataerror.h"
#include "sqlsession.h"

#include <QObject>
#include <QString>

class Settings;

// The program's one database connection. Creating it loads the ODBC driver
// manager (DataLayerUnavailable when it is missing); connecting takes the data
// source, user and password from the settings, one attempt, no prompt. A
// failure after which the connection is gone (by its SQLSTATE or the driver's
// word) closes it, so that the next piece of work connects again.
class DatabaseConnection : public QObject
{
    Q_OBJECT

public:
    enum class Dbms { Other, SQLite, PostgreSQL };

    explicit DatabaseConnection(const Settings &settings, QObject *parent = nullptr,
        const QString &driverManager = defaultDriverManager());
    ~DatabaseConnection() override;

    // An empty data source name fails as a missing one does: the driver
    // manager would take it for its default data source.
    void open();
    void close();
    bool isConnected() const;

    // Runs work on the database: connects first when closed (one attempt, as
    // open()), and closes the connection when work fails because it is gone.
    template<typename Work>
    decltype(auto) run(Work &&work)
    {
        open();
        try {
            return work();
        } catch (const OdbcError &error) {
            noteFailure(error);
            throw;
        }
    }
    // Closes the connection when the failure or the driver says that it is gone.
    void noteFailure(const OdbcError &error);

    odbc::Connection &handle() { return m_session.handle(); }
    Dbms dbms() const { return m_dbms; }
    // The driver's library file, such as psqlodbca.so.
    QString driverName() const { return m_driverName; }
    // The character that quotes identifiers, '"' when the driver names none.
    QString identifierQuote() const { return m_quote; }
    bool isReadOnly() const { return m_readOnly; }

private:
    const Settings &m_settings;
    SqlSession m_session;
    Dbms m_dbms = Dbms::Other;
    QString m_driverName;
    QString m_quote = QStringLiteral("\"");
    bool m_readOnly = false;
};
