#pragma once

#include "data/sqlsession.h"

#include <QList>
#include <QPair>
#include <QString>

// The user's ODBC data sources: registered through unixODBC's odbcinst tool
// (which follows $ODBCINI), run with an argument list, never through a shell;
// looked up as the driver manager itself finds them, since odbcinst also
// lists an entry that a connect reports as not found.
class DsnRegistry
{
public:
    using Attributes = QList<QPair<QString, QString>>;

    // A user or system data source of that name.
    DataSourceLookup lookUp(const QString &name) const;
    // What is wrong with a looked-up entry, for the messages; empty when it is usable or missing.
    static QString problem(const DataSourceLookup &lookup);
    // Adds or updates a user data source. Throws AdminError on failure.
    void registerUserDsn(const QString &name, const Attributes &attributes) const;

private:
    // Runs odbcinst; returns its exit code, output in *output.
    int runOdbcinst(const QStringList &arguments, QString *output) const;
};
