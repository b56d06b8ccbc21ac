// torvenna-admin check, run as the built binary against the real drivers: the
// one OK line, and each failure with what to do, for the ways a workstation
// meets a catalogue it cannot use.
#include "data/settings.h"
#include "processrun.h"
#include "serverroles.h"
#include "testrows.h"
#include "testsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Each value names a state that prepare() builds before the program runs. The last four depend on
// PostgreSQL roles, so their rows in check_data() use that backend only.
enum class Setup {
    Catalogue, // the twelve columns, 1,234 entries on PostgreSQL
    NoTable,
    MissingColumns,
    ReadingLogin,
    WritingLogin, // with the history trigger: the check must write nothing
    SharedLogin, // the table's first owner, after the groups took its rights
    ReadOnlySessions, // a writing login whose sessions take no writes, as on a standby
};

// Neither name exists until initTestCase() appends its section to the private odbc.ini, which only
// the child process is pointed at.
const QString unreachableDsn = QStringLiteral("TorvennaCheckUnreachable");
// The test server's data source without UseDeclareFetch and Fetch.
const QString wholeResultDsn = QStringLiteral("TorvennaCheckWholeResult");

} // namespace

// QTest stores column values as QVariant, so addColumn and QFETCH need Setup registered as a
// metatype. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Setup)

class TestCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void check_data();
    void check();

private:
    // Returns the login the program should be configured with, which may differ from the one that
    // built the catalogue. An empty dsn means the preparation failed.
    TestSupport::Backend prepare(Setup setup, const QString &backendName);

    QTemporaryDir m_dir;
    // Handed to the child process only; the environment of the test process itself stays as it
    // was.
    QProcessEnvironment m_environment;
};

// Builds the private odbc.ini once for all rows: a copy of the shared one, then a section derived
// from the PostgreSQL source, then one that points at a closed port. A failed QVERIFY here keeps
// every row from running.
void TestCheck::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A data source whose port nothing listens on: one just given up.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves the port at 0, which asks the kernel to pick a free one;
    // getsockname() then reads back the number chosen.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0);
    // The socket was bound but never listened, and only its number is kept. Connecting there is
    // refused, which is the text the "server unreachable" row matches.
    close(probe);
    const int closedPort = ntohs(address.sin_port);
    QFile shared(qEnvironmentVariable("ODBCINI"));
    QVERIFY(shared.open(QIODevice::ReadOnly));
    QFile odbcIni(m_dir.filePath(u"odbc.ini"_qs));
    QVERIFY(odbcIni.open(QIODevice::WriteOnly));
    const QByteArray sharedText = shared.readAll();
    odbcIni.write(sharedText);
    const QString pgSection = u"[%1]"_qs.arg(TestSupport::backendNamed(u"postgresql"_qs).dsn);
    // The list opens with the new section's header, so the lines gathered below become its body.
    QStringList wholeResult { u"[%1]"_qs.arg(wholeResultDsn) };
    bool inPgSection = false;
    // A header line only switches copying on or off and is never copied itself. From a section
    // holding Driver=, UseDeclareFetch= and Fetch=, just the Driver= line is kept. Both prefixes
    // are tested because startsWith("Fetch=") does not match UseDeclareFetch=.
    for (const QString &line : QString::fromUtf8(sharedText).split(u'\n')) {
        if (line.startsWith(u'['))
            inPgSection = line.trimmed() == pgSection;
        else if (inPgSection && !line.startsWith(u"UseDeclareFetch=")
            && !line.startsWith(u"Fetch="))
            wholeResult << line;
    }
    // If the section were not found, the list would hold its header alone, a size of 1, and the
    // row for whole results would fail for a misleading reason.
    QCOMPARE_GT(wholeResult.size(), 3);
    // The leading newline keeps the header on a line of its own even when the copied text does not
    // end with one.
    odbcIni.write(u"\n"_qs.append(wholeResult.join(u'\n')).toUtf8());
    odbcIni.write(u"\n[%1]\nDriver=PostgreSQL ANSI\nServername=127.0.0.1\nPort=%2\n"
                  "Database=torvenna\nCommLog=0\nDebug=0\n"_qs.arg(unreachableDsn)
                      .arg(closedPort)
                      .toUtf8());
    // Closing flushes the buffered writes, so the child finds the complete file.
    odbcIni.close();

    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(u"ODBCINI"_qs, odbcIni.fileName());
    // check() writes the settings to config/Torvenna under the same directory; the two paths must
    // stay in step or the program would not find them.
    m_environment.insert(u"XDG_CONFIG_HOME"_qs, m_dir.filePath(u"config"_qs));
}

// Runs after each row, failed ones included, so a later row can create the same login names again.
void TestCheck::cleanup()
{
    ServerRoles::remove({ u"clerk_li"_qs, u"clerk_wang"_qs });
}

TestSupport::Backend TestCheck::prepare(Setup setup, const QString &backendName)
{
    const TestSupport::Backend backend = TestSupport::backendNamed(backendName);
    // Rows drop tables and change rights, so each one starts from a fresh catalogue rather than
    // from what the row before left.
    TestSupport::recreateCatalogue(backend);
    switch (setup) {
    case Setup::Catalogue:
        // generate_series is PostgreSQL's own. A count above 999 also shows the thousands
        // separator, "1,234" in the expected line.
        if (backend.isPostgres)
            TestSupport::exec(backend,
                u"INSERT INTO law_regulations (title) "
                "SELECT 'entry ' || n FROM generate_series(1, 1234) AS n"_qs);
        else
            TestSupport::exec(backend, TestRows::catalogue());
        break;
    case Setup::NoTable:
        TestSupport::exec(backend, u"DROP TABLE law_regulations"_qs);
        break;
    // Seven of the twelve columns are created, leaving the five that the expected message lists.
    // PostgreSQL folds the unquoted Id and Valid to lower case, yet neither may be reported as
    // missing.
    case Setup::MissingColumns:
        TestSupport::exec(backend, u"DROP TABLE law_regulations"_qs);
        TestSupport::exec(backend,
            u"CREATE TABLE law_regulations (Id integer PRIMARY KEY, title varchar(255), "
            "publisher varchar(100), Valid boolean, url varchar(255), type1 varchar(20), "
            "type2 varchar(20))"_qs);
        break;
    case Setup::ReadingLogin:
    case Setup::WritingLogin:
    case Setup::SharedLogin:
    case Setup::ReadOnlySessions:
        // The rows go in before the history script, so its trigger records none of them; check()
        // relies on this when it expects an empty history.
        TestSupport::exec(backend, TestRows::catalogue());
        if (!ServerRoles::runScript(u"roles-postgresql.sql"_qs)
            || !ServerRoles::runScript(u"history-postgresql.sql"_qs))
            return {};
        // The backend's own login is returned, now subject to what the roles script did to its
        // rights.
        if (setup == Setup::SharedLogin)
            return backend;
        // ALTER ROLE needs an existing role, so the login is made first. The setting applies to
        // sessions opened later, the program's among them, while the writers' rights stay in
        // place.
        if (setup == Setup::ReadOnlySessions) {
            const TestSupport::Backend login
                = ServerRoles::login(u"clerk_wang"_qs, u"torvenna_writers"_qs);
            TestSupport::exec(TestSupport::postgresSuperuser(),
                u"ALTER ROLE clerk_wang SET default_transaction_read_only = on"_qs);
            return login;
        }
        return setup == Setup::ReadingLogin
            ? ServerRoles::login(u"clerk_li"_qs, u"torvenna_readers"_qs)
            : ServerRoles::login(u"clerk_wang"_qs, u"torvenna_writers"_qs);
    }
    return backend;
}

// Patterns of successful rows end in $, so an extra line fails them; patterns of failures are left
// open at the end.
void TestCheck::check_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<Setup>("setup");
    // Empty keeps the data source from prepare(), and "-" stands for none set at all.
    QTest::addColumn<QString>("dsn"); // instead of the backend's
    QTest::addColumn<QString>("password"); // instead of the backend's
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // a pattern of the whole output, out then err

    const QString sqlite = u"sqlite"_qs;
    const QString pg = u"postgresql"_qs;
    const QString whatToDo = u"\\nWhat to do: "_qs;
    QTest::newRow("embedded catalogue")
        << sqlite << Setup::Catalogue << QString() << QString() << 0
        << u"^OK: 5 entries in law_regulations through TorvennaTestSQLite, SQLite 3\\.\\d+\\.\\d+\\n$"_qs;
    QTest::newRow("shared server") << pg << Setup::Catalogue << QString() << QString() << 0
                                   << u"^OK: 1,234 entries in law_regulations through "
                                      "TorvennaTestPG, PostgreSQL 15\\.\\d+\\n$"_qs;
    // Advice does not make the check fail: exit code 0 is expected, and so the text must arrive on
    // standard output.
    QTest::newRow("shared server reading whole results")
        << pg << Setup::Catalogue << wholeResultDsn << QString() << 0
        << u"^OK: 1,234 entries in law_regulations through %1, PostgreSQL 15\\.\\d+\\n"
           "Advice: add UseDeclareFetch=1 and Fetch=5000 to the data source %1: psqlODBC then "
           "reads the catalogue in blocks .*\\(README: Moving to a shared PostgreSQL server\\)\\n$"_qs
               .arg(wholeResultDsn);
    QTest::newRow("no data source set")
        << sqlite << Setup::Catalogue << u"-"_qs << QString() << 1
        << u"^FAILED: no data source is set .*set-dsn NAME.*init-default"_qs;
    QTest::newRow("no such data source")
        << pg << Setup::Catalogue << u"TorvennaNowhere"_qs << QString() << 1
        << u"^FAILED: cannot connect through the data source TorvennaNowhere: .*Data source name "
           "not found.*"_qs
            + whatToDo + u".*odbcinst -i -s -h -f FILE.*set-dsn NAME.*20 seconds"_qs;
    QTest::newRow("embedded catalogue's file missing")
        << sqlite << Setup::Catalogue << TestSupport::missingSqliteDsn() << QString() << 1
        << u"^FAILED: cannot connect through the data source %1: .*"_qs.arg(
               TestSupport::missingSqliteDsn())
            + whatToDo + u"the SQLite database file .*cannot be opened.*init-default"_qs;
    // Only the password is replaced, so the server refuses a login name that it knows.
    QTest::newRow("refused password")
        << pg << Setup::Catalogue << QString() << u"not the password"_qs << 1
        << u"^FAILED: cannot connect .*password authentication failed for user \"torvenna\""_qs
            + whatToDo + u"the server refused the login \"torvenna\".*set-password"_qs;
    QTest::newRow("server unreachable")
        << pg << Setup::Catalogue << unreachableDsn << QString() << 1
        << u"^FAILED: cannot connect through the data source %1: .*Connection refused.*"_qs.arg(
               unreachableDsn)
            + whatToDo
            + u"the server cannot be reached.*listen_addresses.*pg_hba\\.conf.*firewall"_qs;
    for (const QString &backend : { sqlite, pg }) {
        QTest::addRow("%s: no table", qPrintable(backend))
            << backend << Setup::NoTable << QString() << QString() << 1
            << u"^FAILED: connected, but the table law_regulations cannot be read: .*"_qs + whatToDo
                + u"the database has no table law_regulations: .*schema"_qs;
        // The full stop right after media closes the list, so a further column reported as missing
        // would break the match.
        QTest::addRow("%s: missing columns", qPrintable(backend))
            << backend << Setup::MissingColumns << QString() << QString() << 1
            << u"^FAILED: the table law_regulations has no column publish_No, Date_publish, "
               "Date_Valid, date_invalide, media\\."_qs
                + whatToDo + u".*schema step"_qs;
    }
    QTest::newRow("reading login")
        << pg << Setup::ReadingLogin << QString() << QString() << 1
        << u"^FAILED: can read the 5 entries in law_regulations through TorvennaTestPG but not "
           "write: the login lacks INSERT on law_regulations, UPDATE on law_regulations, DELETE "
           "on law_regulations, USAGE on its key's sequence, so posts and deletes fail with "
           "\"permission denied\"\\."_qs
            + whatToDo
            + u".*sudo -u postgres psql -p \\d+ -d torvenna -c 'GRANT torvenna_writers TO \"clerk_li\"'"_qs;
    // This row already fails on connecting, before any table is read.
    QTest::newRow("shared login without rights")
        << pg << Setup::SharedLogin << QString() << QString() << 1
        << u"^FAILED: cannot connect .*permission denied for database \"torvenna\".*"_qs + whatToDo
            + u"the login \"torvenna\" may not connect to the database\\..*GRANT "
              "torvenna_readers TO \"torvenna\".*set-user NAME"_qs;
    QTest::newRow("server taking no writes")
        << pg << Setup::ReadOnlySessions << QString() << QString() << 1
        << u"^FAILED: can read the 5 entries in law_regulations through TorvennaTestPG but not "
           "write: the server takes no writes .*target_session_attrs=read-write"_qs;
    QTest::newRow("writing login")
        << pg << Setup::WritingLogin << QString() << QString() << 0
        << u"^OK: 5 entries in law_regulations through TorvennaTestPG, PostgreSQL 15\\.\\d+\\n$"_qs;
}

void TestCheck::check()
{
    QFETCH(QString, backend);
    QFETCH(Setup, setup);
    QFETCH(QString, dsn);
    QFETCH(QString, password);
    QFETCH(int, exitCode);
    QFETCH(QString, output);

    // The overrides below change only this returned copy, so the catalogue is prepared with the
    // backend's real data source and password.
    TestSupport::Backend target = prepare(setup, backend);
    QVERIFY(!target.dsn.isEmpty());
    if (!dsn.isEmpty())
        target.dsn = dsn == u"-" ? QString() : dsn;
    if (!password.isEmpty())
        target.password = password;
    TestSupport::writeSettings(m_dir.filePath(u"config/Torvenna"_qs), target);

    const TestSupport::ProcessOutput done = TestSupport::runProcess(
        QStringLiteral(TORVENNA_ADMIN_BINARY), { u"check"_qs }, { m_environment, {}, {}, 60000 });
    // Since ^ matches only at the very start, a failure row also proves that nothing was printed
    // to standard output ahead of "FAILED".
    const QString shown = done.out + done.err;
    // Lets .* run across line breaks. The text is compared before the exit code, so a mismatch
    // shows the whole output.
    QVERIFY2(QRegularExpression(output, QRegularExpression::DotMatchesEverythingOption)
                 .match(shown)
                 .hasMatch(),
        qPrintable(shown));
    QCOMPARE(done.exitCode, exitCode);
    // The OK line on standard output, a failure on standard error.
    QCOMPARE(done.err.isEmpty(), exitCode == 0);

    if (setup == Setup::WritingLogin) {
        // Nothing was written: no change recorded, the key's sequence untouched.
        const TestSupport::Backend super = TestSupport::postgresSuperuser();
        QCOMPARE(TestSupport::query(super, u"SELECT count(*) FROM law_regulations_history"_qs),
            (QList<QStringList> { { u"0"_qs } }));
        // Sequence values are not given back on rollback. Five rows leave it at 5, and even an
        // insert tried and rolled back would have moved it to 6.
        QCOMPARE(TestSupport::query(super, u"SELECT last_value FROM law_regulations_id_seq"_qs),
            (QList<QStringList> { { u"5"_qs } }));
    }
}

QTEST_GUILESS_MAIN(TestCheck)
#include "tst_check.moc"
