#include "defaultcatalogue.h"

#include "adminerror.h"
#include "adminmessages.h"
#include "data/dataerror.h"
#include "data/settings.h"
#include "data/sqlsession.h"
#include "dsnregistry.h"
#include "sqlscript.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextStream>
#include <utility>

namespace {

const QString driverName = QStringLiteral("SQLite3");
// The SQLite driver waits up to twice this many milliseconds for another
// program's lock on the database, with the window blocked: about 5 s before
// "database is locked" rather than the 200 s of its default.
const QString busyTimeout = QStringLiteral("2500");

// The SQLite driver cuts a connection string at ";" and has no quoting; a line
// break would also end the DSN entry in odbc.ini.
bool fitsConnectionString(const QString &path)
{
    for (const QChar c : path) {
        if (c == u';' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

QString DefaultCatalogue::dsnName()
{
    return QStringLiteral("TorvennaCatalogue");
}

QString DefaultCatalogue::defaultDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Torvenna/catalogue.db");
}

DefaultCatalogue::DefaultCatalogue(
    Settings &settings, QString scriptFolder, QTextStream &out, QString databasePath)
    : m_settings(settings)
    , m_scriptFolder(std::move(scriptFolder))
    , m_out(out)
    , m_databasePath(std::move(databasePath))
{
}

void DefaultCatalogue::install()
{
    if (!fitsConnectionString(m_databasePath))
        throw AdminError(AdminMessages::unsafePath(m_databasePath));
    // Nothing is made while the settings could not be written afterwards.
    m_settings.checkFile();
    ensureDatabase();
    ensureDataSource();
    ensureSettings();
}

void DefaultCatalogue::ensureDatabase()
{
    if (QFileInfo::exists(m_databasePath)) {
        m_out << AdminMessages::usingCatalogue(m_databasePath) << Qt::endl;
        return;
    }
    m_out << AdminMessages::creatingCatalogue(m_databasePath) << Qt::endl;
    createDatabase();
}

void DefaultCatalogue::createDatabase()
{
    const QString folder = QFileInfo(m_databasePath).absolutePath();
    if (!QDir().mkpath(folder))
        throw AdminError(AdminMessages::cannotCreateFolder(folder));

    // Built under a temporary name and renamed into place, so that an interrupted
    // first run leaves no half-filled catalogue behind.
    QTemporaryFile file(m_databasePath + QStringLiteral(".XXXXXX"));
    if (!file.open())
        throw AdminError(AdminMessages::cannotCreateFile(m_databasePath));
    file.close();

    const int statements = fill(file.fileName());

    if (!file.rename(m_databasePath))
        throw AdminError(AdminMessages::cannotRename(file.fileName(), m_databasePath));
    file.setAutoRemove(false);
    m_out << AdminMessages::createdCatalogue(statements) << Qt::endl;
}

int DefaultCatalogue::fill(const QString &file)
{
    QList<QPair<QString, QStringList>> scripts;
    const QString schema = m_scriptFolder + QStringLiteral("/schema-sqlite.sql");
    scripts.append({ schema, SqlScript::statementsOfFile(schema) });
    const QString sample = m_scriptFolder + QStringLiteral("/sample-catalogue.sql");
    scripts.append({ sample, SqlScript::statementsOfFile(sample) });

    SqlSession connection;
    try {
        connection.driverConnect(
            QStringLiteral("Driver=%1;Database=%2;NoCreat=0").arg(driverName, file));
    } catch (const DataError &error) {
        throw AdminError(AdminMessages::cannotOpenNewDatabase(m_databasePath, error.message()));
    }
    int count = 0;
    // One transaction: much faster on SQLite, and the file is discarded on failure anyway.
    connection.execute(QStringLiteral("BEGIN"));
    for (const auto &[path, statements] : std::as_const(scripts)) {
        for (const QString &statement : statements) {
            try {
                connection.execute(statement);
            } catch (const DataError &error) {
                throw AdminError(AdminMessages::scriptFailed(path, error.message()));
            }
            ++count;
        }
    }
    connection.execute(QStringLiteral("COMMIT"));
    connection.disconnect();
    return count;
}

void DefaultCatalogue::ensureDataSource()
{
    const DsnRegistry registry;
    const DataSourceLookup lookup = registry.lookUp(dsnName());
    if (lookup.state == DataSourceLookup::State::Usable) {
        m_out << AdminMessages::dsnPresent(dsnName()) << Qt::endl;
        return;
    }
    // An entry of the user's own is never rewritten on a guess.
    if (lookup.state != DataSourceLookup::State::Missing)
        throw AdminError(AdminMessages::dsnUnusable(dsnName(), DsnRegistry::problem(lookup)));
    try {
        registerDataSource(registry);
    } catch (const AdminError &error) {
        throw AdminError(AdminMessages::dsnNotRegistrable(dsnName(), error.message()));
    }
    // What the program will meet: the driver manager's own view of the entry.
    const DataSourceLookup registered = registry.lookUp(dsnName());
    if (registered.state != DataSourceLookup::State::Usable)
        throw AdminError(AdminMessages::dsnUnusable(dsnName(), DsnRegistry::problem(registered)));
    m_out << AdminMessages::dsnRegistered(dsnName()) << Qt::endl;
}

void DefaultCatalogue::registerDataSource(const DsnRegistry &registry)
{
    registry.registerUserDsn(dsnName(),
        { { QStringLiteral("Description"),
              QStringLiteral("Torvenna catalogue (embedded SQLite database)") },
            { QStringLiteral("Driver"), driverName },
            { QStringLiteral("Database"), m_databasePath },
            // A mistyped path must fail, not create an empty database.
            { QStringLiteral("NoCreat"), QStringLiteral("1") },
            { QStringLiteral("Timeout"), busyTimeout },
            // Steps through a result instead of copying it whole first: half the memory.
            { QStringLiteral("StepAPI"), QStringLiteral("1") } });
}

void DefaultCatalogue::ensureSettings()
{
    const QString current = m_settings.dataSourceName();
    if (!current.isEmpty()) {
        m_out << AdminMessages::settingsPresent(m_settings.filePath(), current) << Qt::endl;
        return;
    }
    m_settings.setDataSourceName(dsnName());
    // The embedded database needs neither; the keys are written so the file shows them.
    if (m_settings.databaseUser().isEmpty())
        m_settings.setDatabaseUser(QString());
    if (!m_settings.hasDatabasePassword())
        m_settings.setDatabasePassword(QString());
    m_out << AdminMessages::settingsWritten(m_settings.filePath(), dsnName()) << Qt::endl;
}
