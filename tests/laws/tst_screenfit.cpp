// The main window on the screen it starts on. The test command runs this on
// a screen larger than the window and on two smaller ones (1366 x 768, a
// common laptop, and 1024 x 600), on the offscreen platform.
#include "dbwidgets/dbgrideh.h"
#include "laws/laws.h"
#include "laws/windowfont.h"
#include "testrows.h"
#include "testsupport.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The window as laid out for 96 dpi: outer size, client area, and the
// content below which the client area scrolls.
constexpr QSize outerSize(1386, 727);
constexpr QSize clientSize(1370, 668);
constexpr QSize contentMinimum(1345, 633);

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowFitsTheScreen();

private:
    QTemporaryDir m_config;
};

void TestScreenFit::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    WindowFont::installSubstitutes();
    const TestSupport::Backend sqlite = TestSupport::sqlite();
    TestSupport::recreateCatalogue(sqlite);
    TestSupport::exec(sqlite, TestRows::windowLayout());
    TestSupport::writeSettings(m_config.path() + u"/Torvenna"_qs, sqlite);
}

void TestScreenFit::windowFitsTheScreen()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QStringList failures;
    TFormMain window(TestSupport::collectFailures(failures));
    QCOMPARE(failures, QStringList());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *area = qobject_cast<QScrollArea *>(window.centralWidget());
    QVERIFY(area);

    const bool tooWide = available.width() < outerSize.width();
    const bool tooHigh = available.height() < outerSize.height();
    const QRect frame = window.frameGeometry();
    QCOMPARE(area->horizontalScrollBar()->isVisible(),
        tooWide && area->viewport()->width() < contentMinimum.width());
    QCOMPARE(area->verticalScrollBar()->isVisible(),
        tooHigh && area->viewport()->height() < contentMinimum.height());
    if (!tooWide && !tooHigh) {
        // Nothing changes: the size the layout was made for.
        QCOMPARE(area->size(), clientSize);
        return;
    }

    // Fitted to the free area in the direction that is too large, centred in it.
    QVERIFY2(available.contains(frame),
        qPrintable(u"%1,%2 %3x%4"_qs.arg(frame.x())
                       .arg(frame.y())
                       .arg(frame.width())
                       .arg(frame.height())));
    QVERIFY((frame.center() - available.center()).manhattanLength() <= 2);
    if (tooWide)
        QCOMPARE(frame.width(), available.width());
    else
        QCOMPARE(area->width(), clientSize.width());
    if (tooHigh)
        QCOMPARE(frame.height(), available.height());
    else
        QCOMPARE(area->height(), clientSize.height());

    // The grid still keeps its distances to the visible area's edges, and
    // scrolling to the end shows the export link at the far right.
    DBGridEh *grid = window.findChild<DBGridEh *>(u"DBGridEh1"_qs);
    QVERIFY(grid);
    QCOMPARE(area->viewport()->width() - grid->geometry().right() - 1
            + area->horizontalScrollBar()->value(),
        36);
    // A control's bottom-right corner is in view.
    const auto cornerInView = [&](const char *name) {
        const auto *w = window.findChild<QWidget *>(QLatin1String(name));
        return w
            && area->viewport()->rect().contains(
                w->mapTo(area->viewport(), w->rect().bottomRight()));
    };
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    QVERIFY(cornerInView("LbExport"));
    // And scrolling down shows the detail panel to its corner.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QVERIFY(cornerInView("Panel1"));
}

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
