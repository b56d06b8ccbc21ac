// The real program under a virtual X server (Xvfb -displayfd, 1366x768, 96
// dpi, no window manager), timed from X events: from the start of the process
// to the mapping of the start-up window and of the main window, and from
// Enter in the empty search boxes to the last repaint of the grid (XDamage).
// The start-up read is the time to the main window's last repaint before it
// comes to rest, less that of a catalogue of ten entries in the same round
// (the process, Qt, the connection and the painting), so that it counts the
// painting as the search does.
// Catalogues of 100,000 and 1,000,000 entries on SQLite (StepAPI=1) and, with
// the test environment (source scripts/test-env.sh), on PostgreSQL; all cases
// take turns in each round; medians and ranges over the rounds.
//
// bench_window [--rounds N] [--targets sqlite,postgresql] [--sizes 100000,1000000]
//              [--program PATH]...
// Two or more --program options compare builds of the program, taking turns;
// their figures end in _p1, _p2 ...

#include "bench_catalogue.h"
#include "data/settings.h"
#include "data/sqlsession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

using Bench::print;
using Bench::printSamples;
using Bench::Samples;

constexpr int tinyRows = 10;
// A repaint of the grid or the panel, not the text cursor's blinking.
constexpr int largeArea = 64 * 64;
// The program has come to rest when nothing large was painted for this long
// while it was idle.
constexpr qint64 quietMs = 1500;
constexpr qint64 timeoutMs = 180000;
// Where the name box lies in the client area below the menu bar, at 96 dpi.
constexpr int clientHeight = 668;
constexpr QPoint nameBoxCentre(176 + 96, 25 + 11);

QString sizeName(int rows)
{
    if (rows >= 1000000)
        return QStringLiteral("%1m").arg(rows / 1000000);
    if (rows >= 1000)
        return QStringLiteral("%1k").arg(rows / 1000);
    return QString::number(rows);
}

QString schemaName(int rows)
{
    return QStringLiteral("bench_window_g%1_%2").arg(Bench::generatorVersion).arg(rows);
}

// A virtual X server of its own; it picks a free display and names it.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-dpi"),
                QStringLiteral("96"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(30000))
            number += m_server.readAllStandardOutput();
        if (!number.contains('\n'))
            throw std::runtime_error("Xvfb did not start");
        m_name = u':' + QString::fromLatin1(number.trimmed());
    }
    ~VirtualDisplay()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(10000))
            m_server.kill();
    }
    const QString &name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// What one start and search of the program took, in milliseconds.
struct Run
{
    std::optional<double> startupWindow;
    double mainWindow = 0;
    double mainPainted = 0; // its last repaint before it came to rest
    double searchAll = 0;
    int searchRepaints = 0; // large repaints during the search
};

// An X client that watches the program's windows and types into them.
class Observer
{
public:
    explicit Observer(const QString &display)
    {
        m_c = xcb_connect(display.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(m_c))
            throw std::runtime_error("cannot connect to the virtual display");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_c, &xcb_damage_id);
        if (!damage || !damage->present)
            throw std::runtime_error("the X server has no DAMAGE extension");
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(m_c, xcb_damage_query_version(m_c, 1, 1), nullptr));
        const xcb_query_extension_reply_t *test = xcb_get_extension_data(m_c, &xcb_test_id);
        if (!test || !test->present)
            throw std::runtime_error("the X server has no XTEST extension");
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        m_returnKey = keycodeOf(0xff0d);
        xcb_flush(m_c);
    }
    ~Observer() { xcb_disconnect(m_c); }

    // Starts the program and measures its start, and unless startOnly one search for everything.
    Run measure(
        QProcess &program, const QString &path, const QStringList &environment, bool startOnly)
    {
        drain();
        Run run;
        QElapsedTimer clock;
        program.setEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        clock.start();
        program.start(path, {});
        if (!program.waitForStarted())
            throw std::runtime_error("the program did not start");

        xcb_window_t main = XCB_NONE;
        while (main == XCB_NONE) {
            xcb_generic_event_t *event = next(clock, timeoutMs);
            if (!event)
                throw std::runtime_error("the main window did not appear");
            if ((event->response_type & 0x7f) == XCB_CREATE_NOTIFY) {
                // Watched from the start, so that no paint after the mapping is missed;
                // the server drops the watch with the window.
                xcb_damage_create(m_c, xcb_generate_id(m_c),
                    reinterpret_cast<xcb_create_notify_event_t *>(event)->window,
                    XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
                xcb_flush(m_c);
            } else if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const xcb_window_t w = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
                const QRect g = geometry(w);
                if (g.width() >= 1000) {
                    main = w;
                    run.mainWindow = double(clock.nsecsElapsed()) / 1e6;
                } else if (g.size() == QSize(320, 96) && !run.startupWindow) {
                    run.startupWindow = double(clock.nsecsElapsed()) / 1e6;
                }
            }
            free(event);
        }
        run.mainPainted = double(waitForQuiet(clock, program.processId(), main, nullptr)) / 1e6;
        if (startOnly)
            return run;

        // Into the name box, then Enter with both boxes empty.
        const QRect g = geometry(main);
        const QPoint box = g.topLeft() + QPoint(0, g.height() - clientHeight) + nameBoxCentre;
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, qint16(box.x()),
            qint16(box.y()), 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
        waitForQuiet(clock, program.processId(), main, nullptr);

        const qint64 enter = clock.nsecsElapsed();
        xcb_test_fake_input(m_c, XCB_KEY_PRESS, m_returnKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_KEY_RELEASE, m_returnKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
        const qint64 last = waitForQuiet(clock, program.processId(), main, &run.searchRepaints);
        if (run.searchRepaints == 0)
            throw std::runtime_error("the search repainted nothing");
        run.searchAll = double(last - enter) / 1e6;
        return run;
    }

private:
    xcb_keycode_t keycodeOf(xcb_keysym_t keysym)
    {
        const xcb_setup_t *setup = xcb_get_setup(m_c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
            m_c, xcb_get_keyboard_mapping(m_c, setup->min_keycode, quint8(count)), nullptr);
        if (!map)
            throw std::runtime_error("no keyboard mapping");
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
        xcb_keycode_t found = 0;
        for (int k = 0; k < count && !found; ++k)
            for (int i = 0; i < map->keysyms_per_keycode; ++i)
                if (syms[k * map->keysyms_per_keycode + i] == keysym)
                    found = xcb_keycode_t(setup->min_keycode + k);
        free(map);
        if (!found)
            throw std::runtime_error("no key for Return");
        return found;
    }

    // A window's place on the screen and size.
    QRect geometry(xcb_window_t w)
    {
        xcb_get_geometry_reply_t *g
            = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr);
        xcb_translate_coordinates_reply_t *t = xcb_translate_coordinates_reply(
            m_c, xcb_translate_coordinates(m_c, w, m_root, 0, 0), nullptr);
        QRect r;
        if (g && t)
            r = QRect(t->dst_x, t->dst_y, g->width, g->height);
        free(g);
        free(t);
        return r;
    }

    // The next event within timeout (from now), or nullptr.
    xcb_generic_event_t *next(const QElapsedTimer &clock, qint64 timeout)
    {
        const qint64 until = clock.elapsed() + timeout;
        for (;;) {
            if (xcb_generic_event_t *event = xcb_poll_for_event(m_c))
                return event;
            if (xcb_connection_has_error(m_c))
                throw std::runtime_error("the connection to the virtual display broke");
            const qint64 left = until - clock.elapsed();
            if (left <= 0)
                return nullptr;
            pollfd fd { xcb_get_file_descriptor(m_c), POLLIN, 0 };
            poll(&fd, 1, int(left));
        }
    }

    // Waits until nothing large was painted in window for quietMs while the
    // program was idle (a long read paints nothing and keeps it busy);
    // returns the time of the last large repaint, or of the start when none came.
    qint64 waitForQuiet(const QElapsedTimer &clock, qint64 pid, xcb_window_t window, int *repaints)
    {
        qint64 last = clock.nsecsElapsed();
        qint64 watchedSince = last;
        qint64 busy = cpuTicks(pid);
        const qint64 deadline = clock.elapsed() + timeoutMs;
        while (clock.elapsed() < deadline) {
            const qint64 left
                = quietMs - (clock.nsecsElapsed() - std::max(last, watchedSince)) / 1000000;
            xcb_generic_event_t *event = next(clock, std::max<qint64>(left, 0));
            if (!event) {
                // Idle means well under a tenth of the quiet time on the processor.
                const qint64 now = cpuTicks(pid);
                if ((now - busy) * 1000 / sysconf(_SC_CLK_TCK) < quietMs / 10)
                    return last;
                busy = now;
                watchedSince = clock.nsecsElapsed();
                continue;
            }
            if (event->response_type == m_damageEvent) {
                const auto *d = reinterpret_cast<xcb_damage_notify_event_t *>(event);
                if (d->drawable == window
                    && int(d->area.width) * int(d->area.height) >= largeArea) {
                    last = clock.nsecsElapsed();
                    if (repaints)
                        ++*repaints;
                }
            }
            free(event);
        }
        throw std::runtime_error("the program never came to rest");
    }

    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_c))
            free(event);
    }

    // The processor time the process has used, in clock ticks.
    static qint64 cpuTicks(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = stat.readAll();
        // The fields after the command name, which may hold blanks.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return fields.value(11).toLongLong() + fields.value(12).toLongLong();
    }

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = XCB_NONE;
    quint8 m_damageEvent = 0;
    xcb_keycode_t m_returnKey = 0;
};

struct Target
{
    QString name;
    bool postgres;
};

// The catalogue of a size for a target: an SQLite file of its own, or a
// PostgreSQL schema of its own, each holding law_regulations; made once.
QString dataSourceFor(const Target &t, int rows)
{
    return QStringLiteral("BenchWindow%1%2").arg(t.postgres ? u"PG"_qs : u"SQLite"_qs).arg(rows);
}

void ensureCatalogue(const Target &t, int rows)
{
    SqlSession c;
    c.connect(dataSourceFor(t, rows), qEnvironmentVariable("TORVENNA_TEST_PG_USER"),
        qEnvironmentVariable("TORVENNA_TEST_PG_PASSWORD"));
    const QString table
        = t.postgres ? schemaName(rows) + u".law_regulations"_qs : u"law_regulations"_qs;
    try {
        SqlCursor count(c, u"select count(*) from "_qs + table);
        if (count.fetch() && count.value(1).value_or("0").toInt() == rows)
            return;
    } catch (const std::exception &) {
        // not made yet
    }
    std::fprintf(stderr, "bench_window: generating %d rows on %s ...\n", rows, qPrintable(t.name));
    if (t.postgres)
        c.execute(u"CREATE SCHEMA IF NOT EXISTS "_qs + schemaName(rows));
    Bench::createCatalogue(c, t.postgres, rows, table);
    if (t.postgres)
        c.execute(u"ANALYZE "_qs + table);
}

void writeOdbcIni(const QString &file, const QString &dataDir, const std::vector<int> &sizes)
{
    QByteArray text = Bench::currentOdbcIni();
    const QByteArray pg = qEnvironmentVariableIsSet("TORVENNA_TEST_PG_DSN")
        ? Bench::sectionOf(text, qEnvironmentVariable("TORVENNA_TEST_PG_DSN"), { "ConnSettings" })
        : QByteArray();
    for (const int rows : sizes) {
        text += QStringLiteral(
            "[BenchWindowSQLite%1]\nDriver=SQLite3\nDatabase=%2/window-g%3-%4.db\n"
            "NoCreat=0\nStepAPI=1\n\n")
                    .arg(rows)
                    .arg(dataDir)
                    .arg(Bench::generatorVersion)
                    .arg(sizeName(rows))
                    .toUtf8();
        if (pg.isEmpty())
            continue;
        // The program reads law_regulations: each size has a schema of its own.
        text += QStringLiteral("[BenchWindowPG%1]\n").arg(rows).toUtf8() + pg
            + QStringLiteral("ConnSettings=SET client_encoding TO 'UTF8';SET search_path TO %1\n\n")
                  .arg(schemaName(rows))
                  .toUtf8();
    }
    Bench::useOdbcIni(file, text);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int rounds = 3;
    QStringList only;
    QStringList programs;
    std::vector<int> sizes { 100000, 1000000 };
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--rounds")
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == u"--program")
            programs << args[++i];
        else if (args[i] == u"--targets")
            only = args[++i].split(u',');
        else if (args[i] == u"--sizes") {
            sizes.clear();
            for (const QString &s : args[++i].split(u','))
                sizes.push_back(s.toInt());
        }
    }

    try {
        std::vector<Target> targets { { u"sqlite"_qs, false } };
        if (qEnvironmentVariableIsSet("TORVENNA_TEST_PG_DSN"))
            targets.push_back({ u"postgresql"_qs, true });
        if (!only.isEmpty())
            std::erase_if(targets, [&](const Target &t) { return !only.contains(t.name); });

        if (programs.isEmpty())
            programs << QDir(QCoreApplication::applicationDirPath())
                            .filePath(u"../src/app/Projectlaws"_qs);
        for (const QString &program : std::as_const(programs))
            if (!QFile::exists(program))
                throw std::runtime_error("Projectlaws is not built");
        const QString dataDir = QCoreApplication::applicationDirPath() + u"/bench-data"_qs;
        QDir().mkpath(dataDir);

        QTemporaryDir home;
        const QString ini = home.filePath(u"odbc.ini"_qs);
        std::vector<int> allSizes = sizes;
        allSizes.insert(allSizes.begin(), tinyRows);
        writeOdbcIni(ini, dataDir, allSizes);
        for (const Target &t : targets)
            for (const int rows : allSizes)
                ensureCatalogue(t, rows);

        VirtualDisplay display;
        Observer observer(display.name());

        std::map<QString, Samples> figures;
        for (int round = 0; round < rounds; ++round) {
            for (const Target &t : targets)
                for (qsizetype p = 0; p < programs.size(); ++p) {
                    double fixed = 0;
                    for (const int rows : allSizes) {
                        // Each case starts with settings of its own.
                        QTemporaryDir config;
                        Settings settings(config.filePath(u"Torvenna/laws.ini"_qs));
                        settings.setDataSourceName(dataSourceFor(t, rows));
                        if (t.postgres) {
                            settings.setDatabaseUser(qEnvironmentVariable("TORVENNA_TEST_PG_USER"));
                            settings.setDatabasePassword(
                                qEnvironmentVariable("TORVENNA_TEST_PG_PASSWORD"));
                        }
                        QStringList env = QProcess::systemEnvironment();
                        env.removeIf([](const QString &v) {
                            return v.startsWith(u"DISPLAY=") || v.startsWith(u"QT_QPA_PLATFORM=")
                                || v.startsWith(u"XDG_CONFIG_HOME=") || v.startsWith(u"LANG=");
                        });
                        env << u"DISPLAY="_qs + display.name() << u"QT_QPA_PLATFORM=xcb"_qs
                            << u"XDG_CONFIG_HOME="_qs + config.path() << u"LANG=zh_CN.UTF-8"_qs;

                        QProcess process;
                        const auto stop = qScopeGuard([&] {
                            process.kill();
                            process.waitForFinished();
                        });
                        std::fprintf(
                            stderr, "bench_window: %s, %d rows\n", qPrintable(t.name), rows);
                        const Run run
                            = observer.measure(process, programs[p], env, rows == tinyRows);

                        QString suffix = sizeName(rows) + u'_' + t.name;
                        if (programs.size() > 1)
                            suffix += QStringLiteral("_p%1").arg(p + 1);
                        figures[u"window_main_ms_"_qs + suffix].add(run.mainWindow);
                        figures[u"window_main_painted_ms_"_qs + suffix].add(run.mainPainted);
                        if (rows == tinyRows) {
                            fixed = run.mainPainted;
                            continue;
                        }
                        if (run.startupWindow)
                            figures[u"window_startup_first_ms_"_qs + suffix].add(
                                *run.startupWindow);
                        figures[u"search_all_ms_"_qs + suffix].add(run.searchAll);
                        figures[u"search_repaints_"_qs + suffix].add(run.searchRepaints);
                        const double read = run.mainPainted - fixed;
                        figures[u"startup_read_ms_"_qs + suffix].add(read);
                        figures[u"search_all_ratio_to_startup_read_"_qs + suffix].add(
                            run.searchAll / read);
                    }
                }
        }
        for (const auto &[name, samples] : figures)
            printSamples(name, samples,
                name.startsWith(u"search_all_ratio")      ? "x"
                    : name.startsWith(u"search_repaints") ? "repaints"
                                                          : "ms");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_window: %s\n", e.what());
        return 1;
    }
    return 0;
}
