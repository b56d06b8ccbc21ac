// Exporting 65,535 realistic entries (the most one worksheet holds) from the
// catalogue grid to an Excel file, against opening the same rows in the same
// run on the same data source, taking turns, and the growth of the peak
// resident memory while the export runs. Runs on the offscreen platform with
// a private SQLite data source.

#include "bench_catalogue.h"
#include "data/connection.h"
#include "data/datasource.h"
#include "data/resultset.h"
#include "data/settings.h"
#include "data/sqlsession.h"
#include "dbwidgets/dbgrideh.h"
#include "laws/cataloguecolumns.h"
#include "laws/cataloguequery.h"
#include "laws/gridexport.h"
#include "laws/windowfont.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Bench::print;
using Bench::printSamples;
using Bench::Samples;

constexpr int RowCount = 65535;
constexpr int Rounds = 7;
constexpr QSize gridSize(1302, 377);

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when missing.
qint64 statusKib(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts the peak (VmHWM) afresh from the current resident size.
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

double secondsOf(const std::function<void()> &f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    Bench::offscreenUnlessSet();
    QApplication app(argc, argv);
    WindowFont::installSubstitutes();
    // The office's regional formats: short dates as 2021/6/10.
    QLocale::setDefault(QLocale(QStringLiteral("zh_CN")));

    QTemporaryDir dir;
    Bench::usePrivateSqliteSources(dir, { QStringLiteral("BenchExport") });

    try {
        {
            SqlSession session;
            session.connect(QStringLiteral("BenchExport"), QString(), QString());
            Bench::createCatalogue(session, false, RowCount);
        }
        Settings settings(dir.filePath(QStringLiteral("laws.ini")));
        settings.setDataSourceName(QStringLiteral("BenchExport"));
        DatabaseConnection connection(settings);
        ResultSet query(connection);
        query.setObjectName(QStringLiteral("ADOQuery1"));
        CatalogueQuery().applyTo(query);
        DataSource source;
        source.setResultSet(&query);

        // The grid as the main window lays it out, with the current entry in the middle.
        QWidget window;
        window.setFont(WindowFont::song(15));
        window.resize(gridSize);
        auto *grid = new DBGridEh(&window);
        grid->setGeometry(QRect(QPoint(0, 0), gridSize));
        CatalogueColumns::addTo(grid, 1.0);
        grid->setDataSource(&source);
        window.show();
        query.open(); // connects and warms the caches
        QCoreApplication::processEvents();

        const QString path = dir.filePath(QStringLiteral("catalogue.xls"));
        auto exportOnce = [&] {
            query.setRecNo(RowCount / 2);
            QCoreApplication::processEvents();
            return secondsOf([&] { GridExport::toFile(*grid, path); });
        };

        // The first export also loads the code page 936 tables (shared pages of
        // the ICU data library) for the rest of the run; the second shows what an
        // export itself needs. Each starts from a fresh writer and a new file.
        qint64 growth[2] = {};
        for (qint64 &g : growth) {
            const qint64 residentBefore = statusKib("VmRSS");
            if (!resetPeak())
                std::fprintf(stderr, "bench_export: cannot reset the peak resident size\n");
            exportOnce();
            g = std::max<qint64>(0, statusKib("VmHWM") - residentBefore);
        }

        // The export and the opening take turns, each going first in every other round.
        Samples exports, opens, ratios;
        for (int round = 0; round < Rounds; ++round) {
            double e = 0, o = 0;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == (round % 2 == 0)) {
                    e = exportOnce();
                } else {
                    query.close();
                    o = secondsOf([&] { query.open(); });
                }
            }
            exports.add(e * 1000);
            opens.add(o * 1000);
            ratios.add(e / o);
        }

        print(u"export_rows"_qs, query.recordCount(), "rows");
        printSamples(u"export_ms"_qs, exports, "ms");
        printSamples(u"open_ms"_qs, opens, "ms");
        printSamples(u"export_ratio_to_open"_qs, ratios, "x");
        print(u"export_rss_growth_kib"_qs, double(growth[1]), "KiB");
        print(u"export_first_rss_growth_kib"_qs, double(growth[0]), "KiB");
        print(u"export_file_kib"_qs, double(QFileInfo(path).size()) / 1024, "KiB");
        delete grid;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_export: %s\n", e.what());
        return 1;
    }
    return 0;
}
