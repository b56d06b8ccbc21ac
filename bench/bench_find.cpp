// Find next of the grid's find dialog over every column with no hit (Match
// Format on, any part of the field, letter case ignored, from the top), at
// 100,000 and at 1,000,000 entries, against a plain loop that calls
// QString::contains(text, Qt::CaseInsensitive) over the same display texts
// prepared in advance. Both sizes and both loops take turns in one process,
// so that a change in the machine's load falls on all of them.
// Runs on the offscreen platform with private SQLite data sources.

#include "bench_catalogue.h"
#include "data/connection.h"
#include "data/datasource.h"
#include "data/field.h"
#include "data/resultset.h"
#include "data/settings.h"
#include "dbwidgets/dbgrideh.h"
#include "dbwidgets/dbgridehfinddlg.h"
#include "laws/cataloguecolumns.h"
#include "laws/cataloguequery.h"
#include "laws/windowfont.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Bench::print;
using Bench::Samples;

constexpr int rounds = 7;
// No character of it occurs in the generated rows.
const QString missing = QStringLiteral("核电站");

// One catalogue in its own SQLite file, shown in a grid with the main
// window's columns, its find dialog and the display texts of every cell.
class Catalogue
{
public:
    Catalogue(const QString &dsn, int rows, const QString &settingsFile, QWidget &window)
        : m_settings(settingsFile)
    {
        {
            SqlSession c;
            c.connect(dsn, QString(), QString());
            Bench::createCatalogue(c, false, rows);
        }
        m_settings.setDataSourceName(dsn);
        m_connection = std::make_unique<DatabaseConnection>(m_settings);
        m_query = std::make_unique<ResultSet>(*m_connection);
        CatalogueQuery().applyTo(*m_query);
        m_query->setObjectName(QStringLiteral("ADOQuery1"));
        m_source.setResultSet(m_query.get());

        m_grid = new DBGridEh(&window);
        m_grid->setGeometry(0, 0, 1302, 377);
        CatalogueColumns::addTo(m_grid, 1.0);
        m_grid->setDataSource(&m_source);
        m_query->open();
        m_dialog = new TDBGridEhFindDlg(m_grid);

        // What the grid shows in each cell, as the reference loop reads it.
        const QList<ColumnEh *> columns = m_grid->visibleColumns();
        m_texts.reserve(size_t(m_query->positionCount()) * size_t(columns.size()));
        for (int p = 0; p < m_query->positionCount(); ++p)
            for (ColumnEh *c : columns)
                m_texts.push_back(m_grid->cellParams(p, c).text);
    }
    ~Catalogue()
    {
        // The grid goes before the data it shows.
        delete m_grid;
    }
    Catalogue(const Catalogue &) = delete;
    Catalogue &operator=(const Catalogue &) = delete;

    int recordCount() const { return m_query->recordCount(); }
    qsizetype cellCount() const { return qsizetype(m_texts.size()); }

    // A fresh search of the missing text in "<All>"; false when it moved.
    double findNext(bool *stayed)
    {
        m_query->setRecNo(recordCount() / 2);
        m_dialog->execute(*m_grid);
        auto *text = m_dialog->findChild<QComboBox *>(QStringLiteral("cbText"));
        auto *findIn = m_dialog->findChild<QComboBox *>(QStringLiteral("cbFindIn"));
        text->setEditText(missing);
        findIn->setCurrentIndex(findIn->count() - 1);
        QElapsedTimer timer;
        timer.start();
        m_dialog->findNext();
        const double ms = timer.nsecsElapsed() / 1e6;
        *stayed = m_query->recNo() == recordCount() / 2;
        m_dialog->reject();
        QCoreApplication::processEvents();
        return ms;
    }

    double scan(qsizetype *hits) const
    {
        QElapsedTimer timer;
        timer.start();
        qsizetype n = 0;
        for (const QString &s : m_texts)
            if (s.contains(missing, Qt::CaseInsensitive))
                ++n;
        const double ms = timer.nsecsElapsed() / 1e6;
        *hits = n;
        return ms;
    }

private:
    Settings m_settings;
    std::unique_ptr<DatabaseConnection> m_connection;
    std::unique_ptr<ResultSet> m_query;
    DataSource m_source;
    DBGridEh *m_grid = nullptr;
    TDBGridEhFindDlg *m_dialog = nullptr;
    std::vector<QString> m_texts;
};

struct Size
{
    const char *suffix;
    const char *dsn;
    int rows;
};
constexpr Size sizes[] = { { "100k", "BenchFind100k", 100000 }, { "1m", "BenchFind1m", 1000000 } };

} // namespace

int main(int argc, char **argv)
{
    Bench::offscreenUnlessSet();
    QApplication app(argc, argv);
    WindowFont::installSubstitutes();
    // Dates as the office's system shows them.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    QTemporaryDir dir;
    QStringList dsns;
    for (const Size &size : sizes)
        dsns << QLatin1String(size.dsn);
    Bench::usePrivateSqliteSources(dir, dsns);

    try {
        QWidget window;
        window.setFont(WindowFont::song(15));
        window.resize(1302, 377);
        std::vector<std::unique_ptr<Catalogue>> catalogues;
        for (const Size &size : sizes)
            catalogues.push_back(std::make_unique<Catalogue>(QLatin1String(size.dsn), size.rows,
                dir.filePath(QLatin1String(size.dsn) + QLatin1String(".ini")), window));
        window.show();

        Samples find[2], scan[2], ratio[2], growth;
        for (int round = 0; round < rounds; ++round) {
            double found[2] = {};
            for (int n = 0; n < 2; ++n) {
                bool stayed = false;
                qsizetype hits = 0;
                const double f = catalogues[size_t(n)]->findNext(&stayed);
                const double s = catalogues[size_t(n)]->scan(&hits);
                if (!stayed || hits != 0)
                    std::fprintf(stderr, "bench_find: the text was found\n");
                find[n].add(f);
                scan[n].add(s);
                ratio[n].add(f / s);
                found[n] = f;
            }
            growth.add(found[1] / found[0]);
        }

        for (int n = 0; n < 2; ++n) {
            const QString suffix = QLatin1String(sizes[n].suffix);
            print(u"rows_"_qs + suffix, catalogues[size_t(n)]->recordCount(), "rows");
            print(u"cells_"_qs + suffix, double(catalogues[size_t(n)]->cellCount()), "cells");
            print(u"find_next_"_qs + suffix, find[n].median(), "ms");
            print(u"scan_"_qs + suffix, scan[n].median(), "ms");
            print(u"find_ratio_to_scan_"_qs + suffix, ratio[n].median(), "x");
            print(u"find_ratio_to_scan_"_qs + suffix + u"_min"_qs, ratio[n].min(), "x");
            print(u"find_ratio_to_scan_"_qs + suffix + u"_max"_qs, ratio[n].max(), "x");
        }
        // The goal holds at both sizes: the worse of the two.
        print(u"find_ratio_to_scan"_qs, std::max(ratio[0].median(), ratio[1].median()), "x");
        print(u"find_ratio_1m_to_100k"_qs, growth.median(), "x");
        print(u"find_ratio_1m_to_100k_min"_qs, growth.min(), "x");
        print(u"find_ratio_1m_to_100k_max"_qs, growth.max(), "x");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_find: %s\n", e.what());
        return 1;
    }
    return 0;
}
