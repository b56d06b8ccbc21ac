// Opening the result set against a bare SQLFetch/SQLGetData loop over the same
// query, at 100,000 and at 1,000,000 rows on each driver; the opening in the
// key's order (as the window's queries ask) against the same without; the peak resident
// memory of an opening; and the local order on each sortable field against a
// floor of std::stable_sort over keys prepared beforehand.
//
// The sizes and the two loops take turns in every round, so that a change in
// the machine's load falls on all of them; figures are medians of the rounds,
// with their range. The peak memory of each opening is measured in a child
// process of its own (this program with --peak), so that one case's peak
// does not hide another's.
//
// Uses the test command's PostgreSQL data source when its environment is
// present (source scripts/test-env.sh), also as a variant with
// UseDeclareFetch=1 (reading and memory only). The SQLite catalogues are
// generated once into bench-data/ beside this program and kept for later
// runs; the PostgreSQL ones stay in the test database while it lives.
//
// bench_open [--rounds N] [--step-api 0|1]

#include "bench_catalogue.h"
#include "data/connection.h"
#include "data/field.h"
#include "data/resultset.h"
#include "data/settings.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bench::print;
using Bench::printSamples;
using Bench::Samples;

// Part of the generated tables' names: a change of the generator makes new ones.
constexpr int generatorVersion = 2;
constexpr int sizes[] = { 100000, 1000000 };
const char *const sortFields[]
    = { "Id", "Date_publish", "Date_Valid", "date_invalide", "type1", "type2" };

QString sizeName(int rows)
{
    return rows >= 1000000 ? QStringLiteral("%1m").arg(rows / 1000000)
                           : QStringLiteral("%1k").arg(rows / 1000);
}

QString tableName(int rows)
{
    return QStringLiteral("law_regulations_g%1_%2").arg(generatorVersion).arg(rows);
}

struct Target
{
    QString name;
    QString dsn, user, password;
    bool postgres;
    // A variant of a driver's data source: its reading and memory only.
    bool variant = false;
};

// A figure in kilobytes from /proc/self/status.
qint64 statusBytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// The naive loop: one SQLFetch per row and one SQLGetData per value into a
// 4 KB buffer, each value copied into a string.
double bareLoop(SqlSession &c, const QString &table, qint64 &textBytes)
{
    QElapsedTimer timer;
    timer.start();
    SqlCursor s(c, QStringLiteral("select * from ") + table);
    const int columns = s.columnCount();
    std::vector<std::string> values;
    textBytes = 0;
    while (s.fetch()) {
        for (int col = 1; col <= columns; ++col) {
            QByteArray v;
            s.read(col, v);
            values.emplace_back(v.constData(), size_t(v.size()));
            textBytes += v.size();
        }
        values.clear();
    }
    return seconds(timer);
}

qint64 rowCount(SqlSession &c, const QString &table)
{
    try {
        SqlCursor count(c, QStringLiteral("select count(*) from ") + table);
        if (count.fetch())
            return count.value(1).value_or("0").toLongLong();
    } catch (const std::exception &) {
        // no such table yet
    }
    return -1;
}

void ensureCatalogue(SqlSession &c, const Target &t, int rows)
{
    const QString table = tableName(rows);
    if (rowCount(c, table) == rows)
        return;
    std::fprintf(stderr, "bench_open: generating %d rows on %s ...\n", rows, qPrintable(t.name));
    QElapsedTimer timer;
    timer.start();
    Bench::createCatalogue(c, t.postgres, rows, table);
    if (t.postgres)
        c.execute(QStringLiteral("ANALYZE ") + table);
    std::fprintf(stderr, "bench_open: generated in %.1f s\n", seconds(timer));
}

struct Session
{
    explicit Session(const Target &t, const QString &settingsDir)
        : settings(QStringLiteral("%1/%2.ini").arg(settingsDir, t.name))
    {
        settings.setDataSourceName(t.dsn);
        settings.setDatabaseUser(t.user);
        settings.setDatabasePassword(t.password);
        connection = std::make_unique<DatabaseConnection>(settings);
        connection->open();
    }

    // keyOrder: as the window's queries ask, in the order of the key.
    std::unique_ptr<ResultSet> query(int rows, bool keyOrder = false)
    {
        auto q = std::make_unique<ResultSet>(*connection);
        q->setObjectName(QStringLiteral("ADOQuery1"));
        q->setSql(QStringLiteral("select * from ") + tableName(rows)
            + (keyOrder ? QStringLiteral(" order by Id") : QString()));
        q->setUpdateTable(tableName(rows));
        return q;
    }

    Settings settings;
    std::unique_ptr<DatabaseConnection> connection;
};

// The child: one opening, and the growth of the resident set it caused.
int peakChild(const Target &t, int rows, const QString &settingsDir)
{
    Session session(t, settingsDir);
    std::unique_ptr<ResultSet> query = session.query(rows);
    malloc_trim(0);
    const qint64 before = statusBytes("VmRSS:");
    query->open();
    const qint64 peak = statusBytes("VmHWM:");
    std::printf("rows: %d\nbaseline: %lld\npeak: %lld\n", query->recordCount(),
        static_cast<long long>(before), static_cast<long long>(peak));
    return 0;
}

double peakPerRow(const Target &t, int rows)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        QStringList { QStringLiteral("--peak"), t.name, QString::number(rows) });
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        throw std::runtime_error("the memory child failed");
    std::map<QByteArray, qint64> figures;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            figures[line.left(colon)] = line.mid(colon + 1).trimmed().toLongLong();
    }
    if (figures["rows"] != rows)
        throw std::runtime_error("the memory child read another number of rows");
    return double(figures["peak"] - figures["baseline"]) / double(rows);
}

// The floor: the same order by std::stable_sort over keys prepared beforehand,
// one per row: NULLs last, descending, equal keys in the delivered order.
struct FloorKey
{
    qint64 key;
    bool null;
    quint32 row;
};

std::vector<FloorKey> floorKeys(const ResultSet &query, const Field &field)
{
    std::vector<FloorKey> keys(size_t(query.recordCount()));
    const bool text = isTextType(field.dataType());
    QHash<QString, qint64> rank;
    if (text) {
        QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        QStringList distinct;
        for (int p = 0; p < query.recordCount(); ++p)
            if (!field.isNull(p) && !rank.contains(field.asString(p))) {
                rank.insert(field.asString(p), 0);
                distinct << field.asString(p);
            }
        std::sort(distinct.begin(), distinct.end(),
            [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
        for (qsizetype i = 0; i < distinct.size(); ++i)
            rank[distinct[i]] = i;
    }
    for (int p = 0; p < query.recordCount(); ++p) {
        FloorKey &k = keys[size_t(p)];
        k.row = quint32(p);
        k.null = field.isNull(p);
        if (k.null)
            k.key = 0;
        else if (text)
            k.key = rank.value(field.asString(p));
        else if (field.dataType() == FieldType::Date)
            k.key = field.asDate(p).toJulianDay();
        else
            k.key = field.asLargeInt(p);
    }
    return keys;
}

double floorSort(std::vector<FloorKey> keys)
{
    QElapsedTimer timer;
    timer.start();
    std::stable_sort(keys.begin(), keys.end(), [](const FloorKey &a, const FloorKey &b) {
        if (a.null != b.null)
            return b.null;
        return a.key > b.key;
    });
    return seconds(timer);
}

struct SortFigures
{
    std::map<int, Samples> sort; // by size
    Samples floor; // at the largest size
};

void run(const Target &t, const QString &settingsDir, int rounds,
    std::map<QString, std::map<QString, double>> &sortRatios)
{
    {
        SqlSession c;
        c.connect(t.dsn, t.user, t.password);
        for (const int rows : sizes)
            ensureCatalogue(c, t, rows);
    }

    for (const int rows : sizes) {
        const double perRow = peakPerRow(t, rows);
        print(
            QStringLiteral("peak_rss_per_row_%1_%2").arg(sizeName(rows), t.name), perRow, "bytes");
        if (rows == sizes[std::size(sizes) - 1])
            print(QStringLiteral("peak_rss_per_row_%1").arg(t.name), perRow, "bytes");
    }

    SqlSession bare;
    bare.connect(t.dsn, t.user, t.password);
    Session session(t, settingsDir);
    std::map<int, std::unique_ptr<ResultSet>> queries, keyOrdered;
    std::map<int, Samples> bareTimes, openTimes, ratios, keyOrderRatios;
    std::map<int, qint64> textBytes;
    for (const int rows : sizes) {
        queries[rows] = session.query(rows);
        keyOrdered[rows] = session.query(rows, true);
        // Warms the caches of the database, the driver and the allocator.
        queries[rows]->open();
        queries[rows]->close();
        bareLoop(bare, tableName(rows), textBytes[rows]);
    }
    const auto timedOpen = [](ResultSet &query, int rows) {
        QElapsedTimer timer;
        timer.start();
        query.open();
        const double taken = seconds(timer);
        if (query.recordCount() != rows)
            throw std::runtime_error("the result set read another number of rows");
        query.close();
        malloc_trim(0);
        return taken;
    };
    for (int round = 0; round < rounds; ++round) {
        for (const int rows : sizes) {
            double b = 0, o = 0, k = 0;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == (round % 2 == 0)) {
                    b = bareLoop(bare, tableName(rows), textBytes[rows]);
                } else {
                    o = timedOpen(*queries[rows], rows);
                }
            }
            // The key's order against the storage order, in turns of their own.
            if (!t.variant) {
                const bool keyFirst = round % 2 == 0;
                if (keyFirst)
                    k = timedOpen(*keyOrdered[rows], rows);
                const double unordered = timedOpen(*queries[rows], rows);
                if (!keyFirst)
                    k = timedOpen(*keyOrdered[rows], rows);
                keyOrderRatios[rows].add(k / unordered);
            }
            bareTimes[rows].add(b * 1000);
            openTimes[rows].add(o * 1000);
            ratios[rows].add(o / b);
        }
    }

    double worstRatio = 0;
    for (const int rows : sizes) {
        const QString suffix = QStringLiteral("%1_%2").arg(sizeName(rows), t.name);
        printSamples(QStringLiteral("bare_loop_") + suffix, bareTimes[rows], "ms");
        printSamples(QStringLiteral("open_") + suffix, openTimes[rows], "ms");
        printSamples(QStringLiteral("open_ratio_") + suffix, ratios[rows], "x");
        if (!t.variant)
            printSamples(
                QStringLiteral("open_key_order_ratio_") + suffix, keyOrderRatios[rows], "x");
        worstRatio = std::max(worstRatio, ratios[rows].median());
    }
    const double textPerRow = double(textBytes[sizes[0]]) / double(sizes[0]);
    print(QStringLiteral("open_ratio_%1").arg(t.name), worstRatio, "x");
    print(QStringLiteral("open_ratio_1m_to_100k_%1").arg(t.name),
        openTimes[1000000].median() / openTimes[100000].median(), "x");
    print(QStringLiteral("text_bytes_per_row_%1").arg(t.name), textPerRow, "bytes");
    print(QStringLiteral("peak_rss_budget_per_row_%1").arg(t.name), 2 * textPerRow + 200, "bytes");

    if (t.variant)
        return;

    // Sorting: each size open at its turn, every field sorted descending.
    std::map<QString, SortFigures> sorts;
    // A sort of 100,000 rows takes a few milliseconds: more turns for a steady median.
    auto sortRepetitions = [](int rows) { return rows < 1000000 ? 21 : 7; };
    for (const int rows : sizes) {
        ResultSet &query = *queries[rows];
        query.open();
        for (const char *name : sortFields) {
            const QString field = QLatin1String(name);
            SortFigures &figures = sorts[field];
            if (rows == sizes[std::size(sizes) - 1]) {
                query.setSort(QString());
                const std::vector<FloorKey> keys = floorKeys(query, *query.fieldByName(field));
                for (int i = 0; i < sortRepetitions(rows); ++i)
                    figures.floor.add(floorSort(keys) * 1000);
            }
            for (int i = 0; i < sortRepetitions(rows); ++i) {
                query.setSort(QString());
                QElapsedTimer timer;
                timer.start();
                query.setSort(QStringLiteral("[%1] DESC").arg(field));
                figures.sort[rows].add(seconds(timer) * 1000);
            }
        }
        query.close();
    }
    for (const char *name : sortFields) {
        const QString field = QLatin1String(name);
        const SortFigures &figures = sorts[field];
        for (const int rows : sizes)
            printSamples(QStringLiteral("sort_%1_%2_%3").arg(field, sizeName(rows), t.name),
                figures.sort.at(rows), "ms");
        printSamples(QStringLiteral("sort_floor_%1_1m_%2").arg(field, t.name), figures.floor, "ms");
        const double growth = figures.sort.at(1000000).median() / figures.sort.at(100000).median();
        const double toFloor = figures.sort.at(1000000).median() / figures.floor.median();
        print(QStringLiteral("sort_ratio_1m_to_100k_%1_%2").arg(field, t.name), growth, "x");
        print(QStringLiteral("sort_ratio_to_floor_%1_%2").arg(field, t.name), toFloor, "x");
        sortRatios[QStringLiteral("sort_ratio_1m_to_100k_") + field][t.name] = growth;
        sortRatios[QStringLiteral("sort_ratio_to_floor_") + field][t.name] = toFloor;
    }
}

// The data source's section of an ini text, without its name line.
QByteArray sectionOf(const QByteArray &ini, const QString &name)
{
    QByteArray section;
    bool inside = false;
    for (const QByteArray &line : ini.split('\n')) {
        if (line.startsWith('['))
            inside = line.trimmed() == '[' + name.toUtf8() + ']';
        else if (inside)
            section += line + '\n';
    }
    return section;
}

// The test command's configuration with the benchmark's data sources added:
// the SQLite catalogues, and the PostgreSQL one again with the driver's
// cursor fetching 1,000 rows at a time instead of caching the whole result.
void writeOdbcIni(const QString &file, const QString &database, bool stepApi)
{
    QByteArray text;
    if (qEnvironmentVariableIsSet("ODBCINI")) {
        QFile existing(qEnvironmentVariable("ODBCINI"));
        if (existing.open(QIODevice::ReadOnly))
            text = existing.readAll() + '\n';
    }
    text += QStringLiteral("[TorvennaBenchSQLite]\nDriver=SQLite3\nDatabase=%1\nNoCreat=0\n")
                .arg(database)
                .toUtf8();
    if (stepApi)
        text += "StepAPI=1\n";
    if (qEnvironmentVariableIsSet("TORVENNA_TEST_PG_DSN")) {
        QByteArray pg = sectionOf(text, qEnvironmentVariable("TORVENNA_TEST_PG_DSN"));
        QByteArray declareFetch;
        for (const QByteArray &line : pg.split('\n'))
            if (!line.trimmed().isEmpty() && !line.startsWith("UseDeclareFetch")
                && !line.startsWith("Fetch"))
                declareFetch += line + '\n';
        text += "\n[TorvennaBenchPGDeclareFetch]\n" + declareFetch
            + "UseDeclareFetch=1\nFetch=1000\n";
    }
    QFile ini(file);
    if (!ini.open(QIODevice::WriteOnly) || ini.write(text) != text.size())
        throw std::runtime_error("cannot write the ODBC configuration");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int rounds = 5;
    bool stepApi = true;
    QString peakTarget;
    int peakRows = 0;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--rounds" && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == u"--step-api" && i + 1 < args.size())
            stepApi = args[++i] != u"0";
        else if (args[i] == u"--peak" && i + 2 < args.size()) {
            peakTarget = args[++i];
            peakRows = args[++i].toInt();
        }
    }

    QTemporaryDir dir;
    const QString settingsDir = dir.path();
    std::vector<Target> targets;
    try {
        if (peakTarget.isEmpty()) {
            const QString dataDir
                = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data");
            QDir().mkpath(dataDir);
            const QString ini = dir.filePath(QStringLiteral("odbc.ini"));
            writeOdbcIni(ini,
                QStringLiteral("%1/catalogue-g%2.db").arg(dataDir).arg(generatorVersion), stepApi);
            qputenv("ODBCINI", QFile::encodeName(ini));
        }
        targets.push_back({ QStringLiteral("sqlite"), QStringLiteral("TorvennaBenchSQLite"),
            QString(), QString(), false });
        if (qEnvironmentVariableIsSet("TORVENNA_TEST_PG_DSN")) {
            const QString user = qEnvironmentVariable("TORVENNA_TEST_PG_USER");
            const QString password = qEnvironmentVariable("TORVENNA_TEST_PG_PASSWORD");
            targets.push_back({ QStringLiteral("postgresql"),
                qEnvironmentVariable("TORVENNA_TEST_PG_DSN"), user, password, true });
            targets.push_back({ QStringLiteral("postgresql_declare_fetch"),
                QStringLiteral("TorvennaBenchPGDeclareFetch"), user, password, true, true });
        }

        if (!peakTarget.isEmpty()) {
            for (const Target &t : targets)
                if (t.name == peakTarget)
                    return peakChild(t, peakRows, settingsDir);
            return 1;
        }

        std::map<QString, std::map<QString, double>> sortRatios;
        for (const Target &t : targets)
            run(t, settingsDir, rounds, sortRatios);
        // Without a driver's name: the worse of the drivers.
        for (const auto &[name, byTarget] : sortRatios) {
            double worst = 0;
            for (const auto &[target, ratio] : byTarget)
                worst = std::max(worst, ratio);
            print(name, worst, "x");
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_open: %s\n", e.what());
        return 1;
    }
    return 0;
}
