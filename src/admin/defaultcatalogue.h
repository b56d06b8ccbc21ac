#pragma once

#include <QString>
#include <QStringList>

class DsnRegistry;
class QTextStream;
class Settings;

// The embedded default: a SQLite catalogue in the user's data folder, a user
// DSN for it and settings that name that DSN. Each part is made only when it is
// missing, so running it again never touches existing data.
class DefaultCatalogue
{
public:
    static QString dsnName();
    static QString defaultDatabasePath();

    // scriptFolder holds schema-sqlite.sql and sample-catalogue.sql.
    DefaultCatalogue(Settings &settings, QString scriptFolder, QTextStream &out,
        QString databasePath = defaultDatabasePath());

    // Throws AdminError, DataError or OdbcError; a failed creation leaves no database file.
    void install();

private:
    void ensureDatabase();
    void createDatabase();
    // Runs every script into the (still temporary) database file.
    int fill(const QString &file);
    void ensureDataSource();
    void registerDataSource(const DsnRegistry &registry);
    void ensureSettings();

    Settings &m_settings;
    QString m_scriptFolder;
    QTextStream &m_out;
    QString m_databasePath;
};
