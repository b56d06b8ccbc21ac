// Opening the result set against two floors over the same query, at 100,000
// and at 1,000,000 rows on each driver: the naive SQLFetch/SQLGetData loop,
// and a block-fetch loop that keeps every value in one flat buffer (what an
// opening must do at least). Then the growth of an opening from 100,000 to
// 1,000,000 rows and its peak resident memory, each opening in a fresh child
// process (this program with --peak), so that neither warm caches nor another
// case's peak count; an opening in the key's order (as the window's queries
// ask) against the same without an order; and the local order on each
// sortable field against the faster of std::stable_sort and a counting sort
// over keys prepared beforehand.
//
// The cases take turns in every round, so that a change in the machine's load
// falls on all of them; figures are medians of the rounds, with their range.
//
// Uses the test command's PostgreSQL data source when its environment is
// present (source scripts/test-env.sh), also as variants with the driver's
// default UseDeclareFetch=0 and with UseDeclareFetch=1 and Fetch of 1,000 to
// 100,000 rows (a fresh process's reading and memory at 1,000,000 rows only). The SQLite catalogues
// are generated once into bench-data/ beside this program and kept for later runs; the PostgreSQL
// ones stay in the test database while it lives.
//
// bench_open [--rounds N] [--step-api 0|1] [--targets NAME,...] [--openings-only | --sorts-only]
// (--openings-only: the fresh processes' openings and memory, no floors or sorts;
// --sorts-only: the sorts and their floors only)

#include "bench_catalogue.h"
#include "blockfloor.h"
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
#include <limits>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bench::print;
using Bench::printSamples;
using Bench::Samples;

using Bench::generatorVersion;
constexpr int sizes[] = { 100000, 1000000 };
constexpr int largest = 1000000;
constexpr int declareFetchSizes[] = { 1000, 5000, 20000, 100000 };
// psqlODBC's own default, the whole result cached in the driver: what the
// PostgreSQL variants are compared with.
const QString cachedTarget = QStringLiteral("postgresql_cached");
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
    // A variant of a driver's data source: a fresh process's reading and
    // memory at the largest size only, against the driver's default.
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

// The child: one opening, its time and the growth of the resident set it caused.
int peakChild(const Target &t, int rows, const QString &settingsDir)
{
    Session session(t, settingsDir);
    std::unique_ptr<ResultSet> query = session.query(rows);
    malloc_trim(0);
    const qint64 before = statusBytes("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    query->open();
    const qint64 ns = timer.nsecsElapsed();
    const qint64 peak = statusBytes("VmHWM:");
    std::printf("rows: %d\nbaseline: %lld\npeak: %lld\nopen_ns: %lld\n", query->recordCount(),
        static_cast<long long>(before), static_cast<long long>(peak), static_cast<long long>(ns));
    return 0;
}

struct ChildFigures
{
    double openMs = 0;
    double peakPerRow = 0;
};

ChildFigures openInChild(const Target &t, int rows)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        QStringList { QStringLiteral("--peak"), t.name, QString::number(rows) });
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        throw std::runtime_error("the opening child failed");
    std::map<QByteArray, qint64> figures;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            figures[line.left(colon)] = line.mid(colon + 1).trimmed().toLongLong();
    }
    if (figures["rows"] != rows)
        throw std::runtime_error("the opening child read another number of rows");
    return { double(figures["open_ns"]) / 1e6,
        double(figures["peak"] - figures["baseline"]) / double(rows) };
}

// The sizes a target's children open.
std::vector<int> childSizes(const Target &t)
{
    if (t.variant)
        return { largest };
    return std::vector<int>(std::begin(sizes), std::end(sizes));
}

// Every target's openings in fresh processes, all taking turns in each round.
void runChildren(const std::vector<Target> &targets, int rounds)
{
    std::map<QString, std::map<int, Samples>> times, peaks;
    std::map<QString, Samples> growth, toCached;
    for (int round = 0; round < rounds; ++round) {
        std::map<QString, std::map<int, double>> thisRound;
        for (const Target &t : targets)
            for (const int rows : childSizes(t)) {
                const ChildFigures f = openInChild(t, rows);
                times[t.name][rows].add(f.openMs);
                peaks[t.name][rows].add(f.peakPerRow);
                thisRound[t.name][rows] = f.openMs;
            }
        for (const Target &t : targets) {
            if (!t.variant)
                growth[t.name].add(thisRound[t.name][largest] / thisRound[t.name][sizes[0]]);
            if (t.postgres && t.name != cachedTarget && thisRound.count(cachedTarget))
                toCached[t.name].add(thisRound[t.name][largest] / thisRound[cachedTarget][largest]);
        }
    }
    for (const Target &t : targets) {
        for (const int rows : childSizes(t)) {
            const QString suffix = QStringLiteral("%1_%2").arg(sizeName(rows), t.name);
            printSamples(QStringLiteral("open_child_") + suffix, times[t.name][rows], "ms");
            print(QStringLiteral("peak_rss_per_row_") + suffix, peaks[t.name][rows].median(),
                "bytes");
        }
        print(QStringLiteral("peak_rss_per_row_%1").arg(t.name), peaks[t.name][largest].median(),
            "bytes");
        if (!t.variant) {
            // The ratio of the medians, with the range of the rounds' ratios.
            const QString name = QStringLiteral("open_ratio_1m_to_100k_%1").arg(t.name);
            print(name, times[t.name][largest].median() / times[t.name][sizes[0]].median(), "x");
            print(name + QStringLiteral("_min"), growth[t.name].min(), "x");
            print(name + QStringLiteral("_max"), growth[t.name].max(), "x");
        }
        if (toCached.count(t.name))
            printSamples(
                QStringLiteral("open_ratio_to_cached_%1").arg(t.name), toCached[t.name], "x");
    }
}

// The floor: the same order over keys prepared beforehand, one per row: NULLs
// last, descending, equal keys in the delivered order.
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

double stableSortFloor(std::vector<FloorKey> keys)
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

// Keys no wider than this range are counted; wider ones have only the comparison sort.
constexpr qint64 countableRange = 1 << 24;

bool countable(const std::vector<FloorKey> &keys)
{
    qint64 low = 0, high = -1;
    for (const FloorKey &k : keys)
        if (!k.null) {
            low = high < low ? k.key : std::min(low, k.key);
            high = std::max(high, k.key);
        }
    return high - low < countableRange;
}

// A counting sort: one pass to count the keys, one to place the rows.
double countingSortFloor(const std::vector<FloorKey> &keys, std::vector<quint32> &order)
{
    QElapsedTimer timer;
    timer.start();
    qint64 low = std::numeric_limits<qint64>::max(), high = std::numeric_limits<qint64>::min();
    for (const FloorKey &k : keys)
        if (!k.null) {
            low = std::min(low, k.key);
            high = std::max(high, k.key);
        }
    const size_t range = high < low ? 0 : size_t(high - low + 1);
    // Slot 0 for the highest key ... slot range - 1 for the lowest, then NULLs.
    std::vector<quint32> start(range + 2, 0);
    for (const FloorKey &k : keys)
        ++start[k.null ? range + 1 : size_t(high - k.key) + 1];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    order.resize(keys.size());
    for (const FloorKey &k : keys)
        order[start[k.null ? range : size_t(high - k.key)]++] = k.row;
    return seconds(timer);
}

void run(const Target &t, const QString &settingsDir, int rounds)
{
    SqlSession bare;
    bare.connect(t.dsn, t.user, t.password);
    BlockFloor block(t.dsn, t.user, t.password);
    Session session(t, settingsDir);
    std::map<int, std::unique_ptr<ResultSet>> queries, keyOrdered;
    std::map<int, Samples> bareTimes, blockTimes, openTimes, ratios, blockRatios, keyOrderRatios;
    std::map<int, qint64> textBytes;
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
    for (const int rows : sizes) {
        queries[rows] = session.query(rows);
        keyOrdered[rows] = session.query(rows, true);
        // Warms the caches of the database, the driver and the allocator.
        queries[rows]->open();
        queries[rows]->close();
        malloc_trim(0);
        bareLoop(bare, tableName(rows), textBytes[rows]);
        block.read(tableName(rows));
    }
    for (int round = 0; round < rounds; ++round) {
        for (const int rows : sizes) {
            ResultSet &query = *queries[rows];
            double b = 0, f = 0, o = 0;
            // Each of the three goes first, second and last in turn.
            for (int turn = 0; turn < 3; ++turn) {
                switch ((turn + round) % 3) {
                case 0:
                    b = bareLoop(bare, tableName(rows), textBytes[rows]);
                    break;
                case 1: {
                    const BlockFloor::Result r = block.read(tableName(rows));
                    if (r.rows != rows)
                        throw std::runtime_error("the block floor read another number of rows");
                    f = r.seconds;
                    malloc_trim(0);
                    break;
                }
                default:
                    o = timedOpen(query, rows);
                    break;
                }
            }
            // The key's order against the storage order, in turns of their own.
            const bool keyFirst = round % 2 == 0;
            double k = keyFirst ? timedOpen(*keyOrdered[rows], rows) : 0;
            const double unordered = timedOpen(query, rows);
            if (!keyFirst)
                k = timedOpen(*keyOrdered[rows], rows);
            keyOrderRatios[rows].add(k / unordered);
            bareTimes[rows].add(b * 1000);
            blockTimes[rows].add(f * 1000);
            openTimes[rows].add(o * 1000);
            ratios[rows].add(o / b);
            blockRatios[rows].add(o / f);
        }
    }

    double worstRatio = 0;
    for (const int rows : sizes) {
        const QString suffix = QStringLiteral("%1_%2").arg(sizeName(rows), t.name);
        printSamples(QStringLiteral("bare_loop_") + suffix, bareTimes[rows], "ms");
        printSamples(QStringLiteral("block_floor_") + suffix, blockTimes[rows], "ms");
        printSamples(QStringLiteral("open_") + suffix, openTimes[rows], "ms");
        printSamples(QStringLiteral("open_ratio_") + suffix, ratios[rows], "x");
        printSamples(QStringLiteral("open_ratio_to_block_floor_") + suffix, blockRatios[rows], "x");
        printSamples(QStringLiteral("open_key_order_ratio_") + suffix, keyOrderRatios[rows], "x");
        worstRatio = std::max(worstRatio, ratios[rows].median());
    }
    const double textPerRow = double(textBytes[sizes[0]]) / double(sizes[0]);
    print(QStringLiteral("open_ratio_%1").arg(t.name), worstRatio, "x");
    print(QStringLiteral("text_bytes_per_row_%1").arg(t.name), textPerRow, "bytes");
    print(QStringLiteral("peak_rss_budget_per_row_%1").arg(t.name), 2 * textPerRow + 200, "bytes");
}

// Sorting at the largest size, every field descending; the program's sorts
// and the floors' take turns. Each round reopens the result set and sorts by
// every field once (the first sort after an opening, which makes the field's
// keys), then again after the floors (a repeated sort).
void runSorts(const Target &t, const QString &settingsDir,
    std::map<QString, std::map<QString, double>> &sortRatios)
{
    Session session(t, settingsDir);
    const std::unique_ptr<ResultSet> largestQuery = session.query(largest);
    ResultSet &query = *largestQuery;
    constexpr int sortRepetitions = 7;
    query.open();
    std::map<QString, std::vector<FloorKey>> keys;
    std::map<QString, bool> counted;
    std::map<QString, Samples> first, sort, stable, counting;
    for (const char *name : sortFields) {
        const QString field = QLatin1String(name);
        keys[field] = floorKeys(query, *query.fieldByName(field));
        counted[field] = countable(keys[field]);
    }
    std::vector<quint32> order;
    auto timedSort = [&](const QString &field) {
        query.setSort(QString());
        QElapsedTimer timer;
        timer.start();
        query.setSort(QStringLiteral("[%1] DESC").arg(field));
        return seconds(timer) * 1000;
    };
    for (int i = 0; i < sortRepetitions; ++i) {
        query.close();
        query.open();
        for (const char *name : sortFields)
            first[QLatin1String(name)].add(timedSort(QLatin1String(name)));
        for (const char *name : sortFields) {
            const QString field = QLatin1String(name);
            stable[field].add(stableSortFloor(keys[field]) * 1000);
            if (counted[field])
                counting[field].add(countingSortFloor(keys[field], order) * 1000);
            sort[field].add(timedSort(field));
        }
    }
    for (const char *name : sortFields) {
        const QString field = QLatin1String(name);
        const double floor = counted[field]
            ? std::min(stable[field].median(), counting[field].median())
            : stable[field].median();
        const QString suffix = QStringLiteral("%1_1m_%2").arg(field, t.name);
        printSamples(QStringLiteral("sort_first_") + suffix, first[field], "ms");
        printSamples(QStringLiteral("sort_") + suffix, sort[field], "ms");
        printSamples(QStringLiteral("sort_floor_stable_") + suffix, stable[field], "ms");
        if (counted[field])
            printSamples(QStringLiteral("sort_floor_counting_") + suffix, counting[field], "ms");
        print(QStringLiteral("sort_floor_") + suffix, floor, "ms");
        print(QStringLiteral("sort_first_ratio_to_floor_%1_%2").arg(field, t.name),
            first[field].median() / floor, "x");
        const double toFloor = sort[field].median() / floor;
        print(QStringLiteral("sort_ratio_to_floor_%1_%2").arg(field, t.name), toFloor, "x");
        sortRatios[QStringLiteral("sort_ratio_to_floor_") + field][t.name] = toFloor;
    }
    query.close();
}

// The test command's configuration with the benchmark's data sources added:
// the SQLite catalogues, and the PostgreSQL one again with the driver's
// default of caching the whole result, and with its cursor fetching N rows at
// a time.
void writeOdbcIni(const QString &file, const QString &database, bool stepApi)
{
    QByteArray text = Bench::currentOdbcIni();
    text += QStringLiteral("[TorvennaBenchSQLite]\nDriver=SQLite3\nDatabase=%1\nNoCreat=0\n")
                .arg(database)
                .toUtf8();
    if (stepApi)
        text += "StepAPI=1\n";
    if (qEnvironmentVariableIsSet("TORVENNA_TEST_PG_DSN")) {
        const QByteArray pg = Bench::sectionOf(
            text, qEnvironmentVariable("TORVENNA_TEST_PG_DSN"), { "UseDeclareFetch", "Fetch" });
        text += "\n[TorvennaBenchPGCached]\n" + pg + "UseDeclareFetch=0\n";
        for (const int fetch : declareFetchSizes)
            text += QStringLiteral("\n[TorvennaBenchPGFetch%1]\n").arg(fetch).toUtf8() + pg
                + QStringLiteral("UseDeclareFetch=1\nFetch=%1\n").arg(fetch).toUtf8();
    }
    Bench::useOdbcIni(file, text);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int rounds = 5;
    bool stepApi = true;
    QString peakTarget;
    QStringList only;
    bool openingsOnly = false;
    bool sortsOnly = false;
    int peakRows = 0;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--rounds" && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == u"--step-api" && i + 1 < args.size())
            stepApi = args[++i] != u"0";
        else if (args[i] == u"--targets" && i + 1 < args.size())
            only = args[++i].split(u',');
        else if (args[i] == u"--openings-only")
            openingsOnly = true;
        else if (args[i] == u"--sorts-only")
            sortsOnly = true;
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
        }
        targets.push_back({ QStringLiteral("sqlite"), QStringLiteral("TorvennaBenchSQLite"),
            QString(), QString(), false });
        if (qEnvironmentVariableIsSet("TORVENNA_TEST_PG_DSN")) {
            const QString user = qEnvironmentVariable("TORVENNA_TEST_PG_USER");
            const QString password = qEnvironmentVariable("TORVENNA_TEST_PG_PASSWORD");
            targets.push_back({ QStringLiteral("postgresql"),
                qEnvironmentVariable("TORVENNA_TEST_PG_DSN"), user, password, true });
            targets.push_back({ cachedTarget, QStringLiteral("TorvennaBenchPGCached"), user,
                password, true, true });
            for (const int fetch : declareFetchSizes)
                targets.push_back({ QStringLiteral("postgresql_declare_fetch_%1").arg(fetch),
                    QStringLiteral("TorvennaBenchPGFetch%1").arg(fetch), user, password, true,
                    true });
        }

        if (!peakTarget.isEmpty()) {
            for (const Target &t : targets)
                if (t.name == peakTarget)
                    return peakChild(t, peakRows, settingsDir);
            return 1;
        }
        if (!only.isEmpty()) {
            // PostgreSQL's cases are measured against the driver's default.
            const bool postgres = std::any_of(only.begin(), only.end(),
                [](const QString &n) { return n.startsWith(u"postgresql"); });
            std::erase_if(targets, [&](const Target &t) {
                return !only.contains(t.name) && !(postgres && t.name == cachedTarget);
            });
        }

        for (const Target &t : targets) {
            if (t.variant)
                continue;
            SqlSession c;
            c.connect(t.dsn, t.user, t.password);
            for (const int rows : sizes)
                ensureCatalogue(c, t, rows);
        }
        if (!sortsOnly)
            runChildren(targets, rounds);
        std::map<QString, std::map<QString, double>> sortRatios;
        for (const Target &t : targets) {
            if (t.variant)
                continue;
            if (!sortsOnly)
                run(t, settingsDir, rounds);
            if (!openingsOnly)
                runSorts(t, settingsDir, sortRatios);
        }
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
