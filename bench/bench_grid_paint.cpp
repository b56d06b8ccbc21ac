// Repainting the catalogue grid over 100 and over 100,000 entries, with the
// current record at the top, in the middle and at the end, and one keyboard
// step (a move of one record and its repaint) at each of those places. The
// grid buffers only the visible lines, so both sizes should paint alike.
// Runs on the offscreen platform with private SQLite data sources.

#include "bench_catalogue.h"
#include "data/connection.h"
#include "data/datasource.h"
#include "data/resultset.h"
#include "data/settings.h"
#include "dbwidgets/dbgrideh.h"
#include "laws/cataloguecolumns.h"
#include "laws/cataloguequery.h"
#include "laws/windowfont.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using Bench::print;

constexpr QSize gridSize(1302, 377);
constexpr int fontHeight = 15;
// The two sizes take turns, so that a change in the machine's load falls on both.
constexpr int rounds = 6;
constexpr int warmUp = 10;
constexpr int paintRepetitions = 100;

struct Samples
{
    std::vector<double> ms;

    double mean() const
    {
        return ms.empty() ? 0 : std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
    }
    double median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    void add(const Samples &other) { ms.insert(ms.end(), other.ms.begin(), other.ms.end()); }
};

enum class Place { Top, Middle, End };
constexpr Place places[] = { Place::Top, Place::Middle, Place::End };

const char *placeName(Place place)
{
    switch (place) {
    case Place::Top:
        return "top";
    case Place::Middle:
        return "middle";
    case Place::End:
        return "end";
    }
    return "";
}

// One catalogue in its own SQLite file, shown in a grid laid out like the
// main window's, at the given height in the window.
class Catalogue
{
public:
    Catalogue(const QString &dsn, int rows, const QString &settingsFile, QWidget &window, int y)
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
        m_grid->setGeometry(QRect(QPoint(0, y), gridSize));
        CatalogueColumns::addTo(m_grid, 1.0);
        // The main window's validity highlight.
        m_grid->columns().at(CatalogueColumns::validColumn)->onGetCellParams
            = [](ColumnEh *, bool, ColCellParamsEh &params) {
                  if (params.checkboxState != CheckboxState::Checked)
                      params.background = QColor(255, 0, 0);
              };
        m_grid->setDataSource(&m_source);
        m_query->open();
    }
    ~Catalogue()
    {
        // The grid goes before the data it shows.
        delete m_grid;
    }
    Catalogue(const Catalogue &) = delete;
    Catalogue &operator=(const Catalogue &) = delete;

    int recordCount() const { return m_query->recordCount(); }
    int lines() const { return m_grid->visibleRowCount(); }

    // The current row is painted highlighted, as in the main window.
    bool focus()
    {
        m_grid->setFocus();
        QCoreApplication::processEvents();
        return m_grid->hasFocus();
    }

    void goTo(Place place)
    {
        switch (place) {
        case Place::Top:
            m_query->first();
            break;
        case Place::Middle:
            m_query->setRecNo(m_query->recordCount() / 2);
            break;
        case Place::End:
            m_query->last();
            break;
        }
        QCoreApplication::processEvents();
        m_grid->cellArea()->repaint();
    }

    Samples paint(Place place)
    {
        goTo(place);
        QWidget *cells = m_grid->cellArea();
        for (int i = 0; i < warmUp; ++i)
            cells->repaint();
        Samples s;
        s.ms.reserve(paintRepetitions);
        QElapsedTimer timer;
        for (int i = 0; i < paintRepetitions; ++i) {
            timer.start();
            cells->repaint();
            s.ms.push_back(timer.nsecsElapsed() / 1e6);
        }
        return s;
    }

    // Two pages of single steps away from the place (Down, or Up from the end):
    // the first page moves within the lines, the second scrolls them.
    Samples step(Place place)
    {
        const Qt::Key key = place == Place::End ? Qt::Key_Up : Qt::Key_Down;
        const int steps = 2 * lines();
        QWidget *view = m_grid->view();
        QWidget *cells = m_grid->cellArea();
        Samples s;
        QElapsedTimer timer;
        for (int round = 0; round < 2; ++round) {
            goTo(place);
            for (int i = 0; i < steps; ++i) {
                timer.start();
                QTest::keyClick(view, key);
                cells->repaint();
                QCoreApplication::processEvents();
                if (round > 0) // the first round warms up
                    s.ms.push_back(timer.nsecsElapsed() / 1e6);
            }
        }
        return s;
    }

private:
    Settings m_settings;
    std::unique_ptr<DatabaseConnection> m_connection;
    std::unique_ptr<ResultSet> m_query;
    DataSource m_source;
    DBGridEh *m_grid = nullptr;
};

struct Size
{
    const char *suffix;
    const char *dsn;
    int rows;
};
constexpr Size sizes[] = { { "100", "BenchGrid100", 100 }, { "100k", "BenchGrid100k", 100000 } };

} // namespace

int main(int argc, char **argv)
{
    Bench::offscreenUnlessSet();
    QApplication app(argc, argv);
    WindowFont::installSubstitutes();

    QTemporaryDir dir;
    QStringList dsns;
    for (const Size &size : sizes)
        dsns << QLatin1String(size.dsn);
    Bench::usePrivateSqliteSources(dir, dsns);

    try {
        QWidget window;
        window.setFont(WindowFont::song(fontHeight));
        window.resize(gridSize.width(), 2 * gridSize.height());
        std::vector<std::unique_ptr<Catalogue>> catalogues;
        for (const Size &size : sizes)
            catalogues.push_back(std::make_unique<Catalogue>(QLatin1String(size.dsn), size.rows,
                dir.filePath(QLatin1String(size.dsn) + QLatin1String(".ini")), window,
                int(catalogues.size()) * gridSize.height()));
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            std::fprintf(stderr, "bench_grid_paint: the window did not become active\n");

        Samples paints[2][3], steps[2][3];
        for (int round = 0; round < rounds; ++round)
            for (int p = 0; p < 3; ++p)
                for (int n = 0; n < 2; ++n) {
                    Catalogue &c = *catalogues[size_t(n)];
                    if (!c.focus())
                        std::fprintf(stderr, "bench_grid_paint: the grid has no focus\n");
                    paints[n][p].add(c.paint(places[p]));
                    steps[n][p].add(c.step(places[p]));
                }

        Samples allPaints[2];
        for (int n = 0; n < 2; ++n) {
            const QString suffix = QLatin1String(sizes[n].suffix);
            print(u"rows_"_qs + suffix, catalogues[size_t(n)]->recordCount(), "rows");
            print(u"visible_lines_"_qs + suffix, catalogues[size_t(n)]->lines(), "lines");
            for (int p = 0; p < 3; ++p) {
                allPaints[n].add(paints[n][p]);
                print(
                    QStringLiteral("paint_%1_%2").arg(QLatin1String(placeName(places[p])), suffix),
                    paints[n][p].mean(), "ms");
            }
            for (int p = 0; p < 3; ++p)
                print(QStringLiteral("scroll_step_%1_%2")
                          .arg(QLatin1String(placeName(places[p])), suffix),
                    steps[n][p].mean(), "ms");
        }
        print(u"paint_median_ratio_100k_to_100"_qs, allPaints[1].median() / allPaints[0].median(),
            "x");
        print(u"paint_ratio_100k_to_100"_qs, allPaints[1].mean() / allPaints[0].mean(), "x");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_grid_paint: %s\n", e.what());
        return 1;
    }
    return 0;
}
