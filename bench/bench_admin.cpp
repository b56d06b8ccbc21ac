// torvenna-admin backup, restore and import of 100,000 entries on both
// drivers, each run as the user runs it (the built tool as a child process),
// against fair floors: the program's opening of the same catalogue, and
// psql's \copy of the same rows as CSV into the test server. Each round takes
// every measurement in turn, so that the shared machine's load falls on all of
// them; figures are medians of the rounds' ratios with their range. Memory
// is the growth of each command's peak resident set from 1,000 entries to
// the full count: it stays flat whatever the row count.
//
// bench_admin [--rounds N] [--rows N] [--admin PATH]
// --admin: another build of the tool, to compare one against the other.
#include "bench_catalogue.h"
#include "data/connection.h"
#include "data/resultset.h"
#include "data/settings.h"
#include "data/sqlsession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// One list in one order serves three places: the SELECT that writes rows.csv, its header line and
// psql's \copy. The CSV fields are matched to table columns by position, so a change here must
// keep all three in step.
const QString columns = QStringLiteral("Id, title, publish_No, Date_publish, Date_Valid, "
                                       "publisher, Valid, url, date_invalide, type1, type2, media");
// This catalogue is the source of the rows and is read only during a round; the target below is
// the one emptied before each SQLite restore and import.
const QString sqliteDsn = QStringLiteral("BenchAdminSQLite");
const QString sqliteTargetDsn = QStringLiteral("BenchAdminSQLiteTarget");

using Bench::printSamples;
using Bench::Samples;

struct ChildRun
{
    // Wall time from just before the spawn until the polling loop sees the exit, so it includes
    // the program's start-up.
    double seconds = 0;
    // Highest VmHWM seen while polling; it stays 0 when the child ends before a sample is read.
    double peakMiB = 0;
};

// Runs a program to its end with the given environment; its time and its own
// peak resident set (wait4's rusage is the child's alone).
ChildRun runChild(const QString &program, const QStringList &arguments,
    const QStringList &environment, const QByteArray &input = QByteArray())
{
    // in[0] is the read end, which becomes the child's stdin, and in[1] the write end kept here.
    int in[2];
    if (pipe(in) != 0)
        throw std::runtime_error("pipe");
    // args owns the bytes that argv points into, so it must live until the spawn. posix_spawn does
    // not search PATH: the program has to be given as a path.
    std::vector<QByteArray> args { QFile::encodeName(program) };
    for (const QString &a : arguments)
        args.push_back(a.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    // The spawn takes no count; the null pointer ends the list, as it does for envp.
    argv.push_back(nullptr);
    std::vector<QByteArray> env;
    for (const QString &e : environment)
        env.push_back(e.toUtf8());
    std::vector<char *> envp;
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    // Without this the child would hold a write end of its own stdin and never read end of file.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    // Only stdout is discarded; stderr is inherited, so the child's error messages still appear.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("posix_spawn");
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    if (!input.isEmpty() && write(in[1], input.constData(), size_t(input.size())) < 0)
        std::perror("write");
    // Closing the last write end is what gives the child end of file, at once when there is no
    // input.
    close(in[1]);
    // The peak of the child's own memory (VmHWM of its address space, which
    // exec starts afresh), read while it runs: the peak in its rusage would
    // include this process's, which it inherits at the spawn.
    int status = 0;
    double peakKiB = 0;
    const QString statusFile = QStringLiteral("/proc/%1/status").arg(pid);
    // waitpid returns 0 while the child runs and its pid once it has ended, which also reaps it
    // and fills status.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        QFile procStatus(statusFile);
        if (procStatus.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : procStatus.readAll().split('\n')) {
                // A line such as "VmHWM:   20480 kB" is cut after the key, trimmed and split at
                // the space: 20480 KiB, later 20 MiB.
                if (line.startsWith("VmHWM:"))
                    peakKiB
                        = std::max(peakKiB, line.mid(6).trimmed().split(' ').value(0).toDouble());
            }
        }
        // The pause limits how exactly the end is seen, by about 2 ms. Memory suffers less, since
        // VmHWM is itself a running maximum: only growth after the last sample is lost.
        usleep(2000);
    }
    ChildRun run;
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.peakMiB = peakKiB / 1024.0;
    // A signal or a non-zero exit code throws, so a failed command never enters the figures.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(
            QStringLiteral("%1 %2 failed").arg(program, arguments.join(u' ')).toStdString());
    return run;
}

// Runs the measurements in a temporary directory that holds the settings, databases, backups and
// CSV. The calls must come in the order prepare(), round() as often as wanted, report(): prepare()
// supplies the memory baselines that report() subtracts and the files that round() reads.
class AdminBench
{
public:
    AdminBench(int rows, QString admin)
        : m_rows(rows)
        , m_admin(std::move(admin))
    {
        // The default is found relative to the benchmark's own executable, not the working
        // directory.
        if (m_admin.isEmpty())
            m_admin = QCoreApplication::applicationDirPath()
                + QStringLiteral("/../src/admin/torvenna-admin");
        // The test DSNs, and two SQLite catalogues as init-default registers them.
        QFile shared(qEnvironmentVariable("ODBCINI"));
        if (!shared.open(QIODevice::ReadOnly))
            throw std::runtime_error("ODBCINI: source scripts/test-env.sh first");
        // A private copy, so that the PostgreSQL data source stays known while the caller's file
        // is left unchanged. It is read before ODBCINI is pointed elsewhere.
        QFile ini(m_dir.filePath(QStringLiteral("odbc.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write(shared.readAll());
        // Each DSN gets its own file, such as BenchAdminSQLite.db. The leading newline keeps the
        // section header on its own line even if the copied text does not end with one.
        for (const QString &dsn : { sqliteDsn, sqliteTargetDsn })
            ini.write(QStringLiteral("\n[%1]\nDriver=SQLite3\nDatabase=%2\nNoCreat=0\n"
                                     "Timeout=2500\nStepAPI=1\n")
                          .arg(dsn, m_dir.filePath(dsn + QStringLiteral(".db")))
                          .toUtf8());
        ini.close();
        // Set before the first connection; child processes receive it too, through environment().
        qputenv("ODBCINI", QFile::encodeName(ini.fileName()));

        m_pg = { qEnvironmentVariable("TORVENNA_TEST_PG_DSN"),
            qEnvironmentVariable("TORVENNA_TEST_PG_USER"),
            qEnvironmentVariable("TORVENNA_TEST_PG_PASSWORD") };
        if (m_pg[0].isEmpty())
            throw std::runtime_error("TORVENNA_TEST_PG_DSN: source scripts/test-env.sh first");
        // The first argument names a settings folder; admin() and openSeconds() later choose a
        // catalogue by the same name.
        writeSettings(QStringLiteral("sqlite"), { sqliteDsn, QString(), QString() });
        writeSettings(QStringLiteral("sqlite-target"), { sqliteTargetDsn, QString(), QString() });
        writeSettings(QStringLiteral("postgresql"), m_pg);
    }

    void prepare()
    {
        // The peaks of 1,000 entries first: the baseline of the memory figures.
        fill(1000);
        // A complete round at 1,000 entries gives each command's baseline peak under the same
        // names that the full rounds use.
        round();
        m_baselines = m_peaks;
        m_peaks.clear();
        // The timings of the small round are dropped so that they do not mix with those of the
        // full count.
        m_ratios.clear();
        m_seconds.clear();
        fill(m_rows);
    }

    // Rebuilds the source with the given rows and both targets empty, then derives rows.csv and
    // sqlite.db from the source, so both inputs of round() hold the same entries.
    void fill(int rows)
    {
        SqlSession sqlite;
        sqlite.connect(sqliteDsn, QString(), QString());
        ::Bench::createCatalogue(sqlite, false, rows);
        sqlite.disconnect();
        SqlSession target;
        target.connect(sqliteTargetDsn, QString(), QString());
        ::Bench::createCatalogue(target, false, 0);
        target.disconnect();
        SqlSession pg;
        pg.connect(m_pg[0], m_pg[1], m_pg[2]);
        ::Bench::createCatalogue(pg, true, 0);
        pg.disconnect();
        writeCsv();
        admin(QStringLiteral("sqlite"),
            { QStringLiteral("backup"), QStringLiteral("--replace"), file(u"sqlite.db") });
        // openSeconds() checks against this count, so it has to follow the size of the latest
        // fill.
        m_expectedRows = rows;
    }

    // The order matters: the import comes last of the three PostgreSQL loads and leaves the rows
    // that the backup reads, and that backup is in turn what the SQLite target is restored from.
    void round()
    {
        const ChildRun restorePg = fromEmpty(true, [&] {
            return admin(QStringLiteral("postgresql"),
                { QStringLiteral("restore"), QStringLiteral("--yes"), file(u"sqlite.db") });
        });
        // \copy reads the file on the client side. The password comes from PGPASSWORD, and the
        // empty settings name leaves XDG_CONFIG_HOME as it was.
        const ChildRun copy = fromEmpty(true, [&] {
            return runChild(QStringLiteral("/usr/bin/psql"),
                { QStringLiteral("-q"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                    QStringLiteral("-p"), qEnvironmentVariable("TORVENNA_TEST_PG_PORT"),
                    QStringLiteral("-U"), m_pg[1], QStringLiteral("-d"), QStringLiteral("torvenna"),
                    QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
                    QStringLiteral("\\copy law_regulations (%1) from '%2' csv header")
                        .arg(columns, file(u"rows.csv")) },
                environment(QString()));
        });
        const ChildRun importPg = fromEmpty(true, [&] {
            return admin(
                QStringLiteral("postgresql"), { QStringLiteral("import"), file(u"rows.csv") });
        });
        // Both times come from the same round: a restore of 1.5 s against a copy of 1.0 s adds the
        // sample 1.5.
        m_ratios[u"restore_pg_ratio_to_psql_copy"_qs].add(restorePg.seconds / copy.seconds);
        m_ratios[u"import_csv_ratio_to_restore_postgresql"_qs].add(
            importPg.seconds / restorePg.seconds);

        // The server now holds the rows: back them up from there and from SQLite.
        for (const QString &name : { QStringLiteral("postgresql"), QStringLiteral("sqlite") }) {
            // Timed directly before the backup of the same catalogue. For PostgreSQL its row check
            // also proves that the import brought in every entry.
            const double open = openSeconds(name);
            // The file name is the same in every round, hence --replace.
            const ChildRun backup = admin(name,
                { QStringLiteral("backup"), QStringLiteral("--replace"),
                    file(u"b-"_qs + name + u".db"_qs) });
            m_ratios[u"backup_ratio_to_open_"_qs + name].add(backup.seconds / open);
            m_seconds[u"open_"_qs + name].add(open);
            m_seconds[u"backup_"_qs + name].add(backup.seconds);
            peak(u"backup_"_qs + name, backup);
        }

        // The PostgreSQL backup goes into SQLite, so this restore also crosses from one driver to
        // the other.
        const ChildRun restoreSqlite = fromEmpty(false, [&] {
            return admin(QStringLiteral("sqlite-target"),
                { QStringLiteral("restore"), QStringLiteral("--yes"), file(u"b-postgresql.db") });
        });
        const ChildRun importSqlite = fromEmpty(false, [&] {
            return admin(
                QStringLiteral("sqlite-target"), { QStringLiteral("import"), file(u"rows.csv") });
        });
        m_ratios[u"import_csv_ratio_to_restore_sqlite"_qs].add(
            importSqlite.seconds / restoreSqlite.seconds);

        m_seconds[u"restore_postgresql"_qs].add(restorePg.seconds);
        m_seconds[u"psql_copy"_qs].add(copy.seconds);
        m_seconds[u"import_postgresql"_qs].add(importPg.seconds);
        m_seconds[u"restore_sqlite"_qs].add(restoreSqlite.seconds);
        m_seconds[u"import_sqlite"_qs].add(importSqlite.seconds);
        // psql's peak is not recorded: the memory figures cover the tool's commands alone.
        peak(u"restore_postgresql"_qs, restorePg);
        peak(u"import_postgresql"_qs, importPg);
        peak(u"restore_sqlite"_qs, restoreSqlite);
        peak(u"import_sqlite"_qs, importSqlite);
    }

    // Prints in name order, as the maps are sorted. Times are kept in seconds and printed in
    // milliseconds, 0.25 as 250.
    void report() const
    {
        for (const auto &[name, samples] : m_ratios)
            printSamples(name, samples, "x");
        for (const auto &[name, samples] : m_seconds)
            printSamples(name + u"_ms"_qs, scaled(samples, 1000), "ms");
        // at() throws for a name without a baseline; there is none as long as prepare() ran, since
        // round() uses the same names each time. A peak of 31 MiB over a baseline of 30 prints 1.
        for (const auto &[name, peak] : m_peaks)
            ::Bench::print(u"peak_rss_growth_"_qs + name, peak - m_baselines.at(name), "MiB");
    }

private:
    static Samples scaled(const Samples &s, double factor)
    {
        Samples out;
        for (const double v : s.values)
            out.add(v * factor);
        return out;
    }

    QString file(QStringView name) const { return m_dir.filePath(name.toString()); }

    // The path below the named folder matches XDG_CONFIG_HOME as environment() sets it, which is
    // how the tool is led to this file. login holds DSN, user and password in that order.
    void writeSettings(const QString &name, const QStringList &login)
    {
        const QString folder = m_dir.filePath(name + QStringLiteral("/Torvenna"));
        QDir().mkpath(folder);
        Settings settings(folder + QStringLiteral("/laws.ini"));
        settings.setDataSourceName(login[0]);
        settings.setDatabaseUser(login[1]);
        settings.setDatabasePassword(login[2]);
    }

    // Changes a copy of the environment, so this process keeps its own XDG_CONFIG_HOME.
    QStringList environment(const QString &settings) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PGPASSWORD"_qs, m_pg[2]);
        if (!settings.isEmpty())
            env.insert(u"XDG_CONFIG_HOME"_qs, m_dir.filePath(settings));
        return env.toStringList();
    }

    ChildRun admin(const QString &settings, const QStringList &arguments) const
    {
        return runChild(m_admin, arguments, environment(settings));
    }

    // Empties the target table, then returns what run returns. The session is closed before run
    // starts, so the emptying is in no measured time.
    template<typename Run>
    ChildRun fromEmpty(bool postgres, Run &&run)
    {
        SqlSession session;
        if (postgres)
            session.connect(m_pg[0], m_pg[1], m_pg[2]);
        else
            session.connect(sqliteTargetDsn, QString(), QString());
        // SQLite has no TRUNCATE statement. RESTART IDENTITY also sets the Id sequence back, so
        // each PostgreSQL load starts from the same state.
        session.execute(postgres ? QStringLiteral("TRUNCATE law_regulations RESTART IDENTITY")
                                 : QStringLiteral("DELETE FROM law_regulations"));
        session.disconnect();
        return run();
    }

    double openSeconds(const QString &name) const
    {
        Settings settings(m_dir.filePath(name + QStringLiteral("/Torvenna/laws.ini")));
        DatabaseConnection connection(settings);
        // Connecting happens before the clock starts; only the opening of the query is timed.
        connection.open();
        ResultSet query(connection);
        query.setSql(QStringLiteral("select * from law_regulations"));
        QElapsedTimer clock;
        clock.start();
        query.open();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (query.recordCount() != m_expectedRows)
            throw std::runtime_error("the catalogue does not hold the rows");
        return seconds;
    }

    // Keeps the highest peak of all rounds, not a median. A new name starts at 0 in the map.
    void peak(const QString &name, const ChildRun &run)
    {
        double &peak = m_peaks[name];
        peak = std::max(peak, run.peakMiB);
    }

    // The SQLite catalogue's rows as CSV with the column names in the first row.
    void writeCsv()
    {
        QFile csv(file(u"rows.csv"));
        csv.open(QIODevice::WriteOnly);
        // The header must be free of the spaces that the list carries for SQL:
        // "Id,title,publish_No" and so on.
        csv.write(columns.toUtf8().replace(' ', "") + '\n');
        SqlSession sqlite;
        sqlite.connect(sqliteDsn, QString(), QString());
        SqlCursor cursor(
            sqlite, QStringLiteral("SELECT %1 FROM law_regulations ORDER BY Id").arg(columns));
        QByteArray line;
        while (cursor.fetch()) {
            line.clear();
            // Columns count from 1. Values are quoted with inner quotes doubled and NULL leaves
            // the field bare: 7, NULL, a"b becomes "7",,"a""b". An empty text is written as "",
            // which psql's CSV format tells apart from NULL.
            for (int c = 1; c <= cursor.columnCount(); ++c) {
                if (c > 1)
                    line += ',';
                const DbValue value = cursor.value(c);
                if (value)
                    line += '"' + QByteArray(*value).replace("\"", "\"\"") + '"';
            }
            csv.write(line + '\n');
        }
    }

    // Declared first and so destroyed last; its destructor removes the directory with everything
    // in it.
    QTemporaryDir m_dir;
    int m_rows;
    QString m_admin;
    // DSN, user and password, read by position.
    QStringList m_pg;
    int m_expectedRows = 0;
    std::map<QString, Samples> m_ratios;
    std::map<QString, Samples> m_seconds;
    std::map<QString, double> m_peaks;
    std::map<QString, double> m_baselines;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int rounds = 5;
    int rows = 100000;
    QString admin;
    const QStringList args = app.arguments();
    // An option counts only with a value after it, so a trailing one is ignored, as are unknown
    // words. toInt() gives 0 for text that is no number, which max raises to 1.
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--rounds")
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == u"--rows")
            rows = std::max(1, args[++i].toInt());
        else if (args[i] == u"--admin")
            admin = args[++i];
    }
    try {
        AdminBench bench(rows, admin);
        // This already runs one small round, so the default of 5 means 6 rounds in all.
        bench.prepare();
        for (int round = 0; round < rounds; ++round)
            bench.round();
        ::Bench::print(QStringLiteral("rows"), rows, "entries");
        bench.report();
    } catch (const std::exception &error) {
        // An error in prepare() or a round arrives here before any figure is printed.
        std::fprintf(stderr, "bench_admin: %s\n", error.what());
        return 1;
    }
    return 0;
}
