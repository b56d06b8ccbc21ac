#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

class ResultSet;

// The test catalogues that the test command registers (see scripts/test.sh),
// and the small helpers every suite shares.
namespace TestSupport {

struct Backend
{
    QString name; // "sqlite" or "postgresql"
    QString dsn;
    QString user;
    QString password;
    bool isPostgres = false;
};

// Throws std::runtime_error when the test command's environment is missing.
Backend sqlite();
Backend postgres();
// The PostgreSQL test server's superuser through the same data source: what
// "sudo -u postgres" is to an administrator.
Backend postgresSuperuser();
// A psql process on the PostgreSQL test server as that superuser, in the
// catalogue's database.
QStringList psqlArguments();
QList<Backend> backends();
// For QTest _data functions: one row per backend, column "backend" (a QString name).
void addBackendColumn();
void addBackendRows(const char *suffix = "");
Backend backendNamed(const QString &name);
// In a suite run once per backend (initTestCase_data): whether this is the named one's run.
bool isCurrentBackend(const QString &name);
QString missingSqliteDsn();
// The file that data source names: in a folder that exists, never created.
QString missingSqliteFile();
// Stops the PostgreSQL test server and starts it again on the same port with
// the same data: every open connection to it is lost. Throws std::runtime_error
// when the server script fails.
void restartPostgresServer();
// Runs scripts/pg-test-server.sh with the command for the test command's build
// folder; throws std::runtime_error when it fails.
void runServerScript(const QString &command);

QString sourceDir();
// The README's section under that heading ("### ..."), up to the next heading
// of any level; empty when there is none.
QString readmeSection(const QString &heading);

// Drops and creates law_regulations from the project's schema for the backend.
void recreateCatalogue(const Backend &backend);
// Runs data/sample-catalogue.sql.
void loadSampleCatalogue(const Backend &backend);
void exec(const Backend &backend, const QString &sql);
void execFile(const Backend &backend, const QString &path);
// Rows of a query on a fresh connection, every value as text ("<NULL>" for NULL).
QList<QStringList> query(const Backend &backend, const QString &sql);

// A settings file in dir naming the backend's DSN, user and password (mode 0600).
QString writeSettings(const QString &dir, const Backend &backend);

// Gives the result set law_regulations to read, the rows matching condition
// when there is one (its "?" marks take the parameters), and to write to.
void selectCatalogue(
    ResultSet &resultSet, const QString &condition = QString(), const QStringList &parameters = {});

// The text of a failure as the program reports it (a DataError's what() is its
// message); anything thrown that is no std::exception passes on.
QString failureText(std::exception_ptr failure);
// A failure handler, as the main window takes one, that appends each text to failures.
std::function<void(std::exception_ptr)> collectFailures(QStringList &failures);

// The child of parent with that object name; a missing one ends the test program.
template<typename T = QWidget>
T *child(const QObject *parent, const QString &name)
{
    T *found = parent->findChild<T *>(name);
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

} // namespace TestSupport

// In a suite run once per backend: a test about one backend only, or about
// none, skips the other backends' runs.
#define TORVENNA_ONLY_ON(backendName)                                                              \
    do {                                                                                           \
        if (!TestSupport::isCurrentBackend(backendName))                                           \
            QSKIP("runs on one backend only");                                                     \
    } while (false)
