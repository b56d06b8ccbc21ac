// The main window's layout, fonts, tab order and resizing on the offscreen
// platform, over a small real SQLite catalogue.
#include "data/connection.h"
#include "data/dataerror.h"
#include "data/datasource.h"
#include "data/resultset.h"
#include "dbwidgets/dbcheckbox.h"
#include "dbwidgets/dbcombobox.h"
#include "dbwidgets/dbedit.h"
#include "dbwidgets/dbgrideh.h"
#include "laws/cataloguequery.h"
#include "laws/laws.h"
#include "laws/windowfont.h"
#include "testrows.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QToolTip>

// Drives the catalogue window through Qt Test and compares what it shows with fixed figures. The
// SQLite catalogue is filled once for the whole run, while a fresh WindowFixture is built before
// each test and each data row and destroyed afterwards, so focus, scrolling and size never carry
// over. Widgets are looked up in the fixture by object name. Tests that need real geometry, focus
// or painting call show() first; the others inspect the window as created. The x_data() slots
// supply the rows that the slot x() fetches by column name.
class TestFormMain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void captionAndMenu();
    void clientSizeAndCentredPosition();
    void windowFitsTheScreen();
    void controlRectangles_data();
    void controlRectangles();
    void panelLabels();
    void panelEditors_data();
    void panelEditors();
    void panelFollowsTheGrid();
    void fonts_data();
    void fonts();
    void exportLinkIsDisabledUntilEditMode();
    void exportLinkPixels_data();
    void exportLinkPixels();
    void navigatorIsHiddenAndNoTabStop();
    void dataComponents();
    void tabOrder();
    void tabKeyWalksTheControls();
    void resizing_data();
    void resizing();
    void panelStaysInFrontOfAGrownGrid();
    void noTooltips();
    void gridColumns_data();
    void gridColumns();
    void validityHighlight_data();
    void validityHighlight();
    void gridLinesAndFixedParts();
    void menuKeyKeepsAnUntouchedNewEntry();

private:
    // The parent of the grid is the widget that carries the top-row controls and the detail panel.
    // It lies inside the scroll area, so its coordinates are those of the scrolled content, not of
    // the visible part.
    QWidget *client() const { return m_f->grid()->parentWidget(); }
    // The central widget of the window is the scroll area itself; the cast gives null if another
    // kind of widget takes that place.
    QScrollArea *scrollArea() const
    {
        return qobject_cast<QScrollArea *>(m_f->window->centralWidget());
    }
    void resizeClient(const QSize &size);

    // Owns the window under test. It is set by init() and emptied by cleanup(), so client(),
    // scrollArea() and the tests may use it only between those two calls.
    std::unique_ptr<WindowFixture> m_f;
};

// Runs once, before init() builds a window. The rows loaded here serve the whole run, so a test
// that stored a change in the catalogue would alter what later tests find.
void TestFormMain::initTestCase()
{
    // The layout figures below are those of a 96 dpi screen.
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
    // The substitutes have to be in place before the windows are built, because fonts() and
    // gridColumns() compare the face that a font request finally reaches.
    WindowFont::installSubstitutes();

    const TestSupport::Backend sqlite = TestSupport::sqlite();
    // The catalogue is recreated before the rows go in, so leftovers of an earlier run cannot add
    // to them. The tests count on exactly two entries, the first of them valid and the second not.
    TestSupport::recreateCatalogue(sqlite);
    TestSupport::exec(sqlite, TestRows::windowLayout());
}

// Runs before each test and before each row of a data-driven test. A failed check here makes Qt
// Test skip the test body, so no test goes on with a window whose creation reported failures.
void TestFormMain::init()
{
    m_f = std::make_unique<WindowFixture>(TestSupport::sqlite());
    m_f->create(false);
    // The failures gathered by the fixture are joined into the message, so the log tells what went
    // wrong and not just that the list was not empty.
    QVERIFY2(m_f->failures.isEmpty(), qPrintable(m_f->failures.join(u'\n')));
}

void TestFormMain::cleanup()
{
    m_f.reset();
}

// Gives the scroll area, scroll bars included, the wanted size. Call it after show(), when the
// menu bar has its laid-out height.
void TestFormMain::resizeClient(const QSize &size)
{
    // The menu bar takes its height out of the window, so it is added on top. For a client area of
    // 1370 x 900 and a menu bar of 20 pixels, the window becomes 1370 x 920.
    m_f->window->resize(size.width(), size.height() + m_f->window->menuBar()->height());
    // The layout may follow the resize only after events have run, so this polls for up to two
    // seconds before the caller measures anything.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->window->centralWidget()->size(), size, 2000);
}

void TestFormMain::captionAndMenu()
{
    QCOMPARE(m_f->window->windowTitle(), u"Torvenna安全评价法律、法规、标准目录--V1.1.0.0"_qs);
    const Qt::WindowFlags flags = m_f->window->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);

    // The bar is fetched by name and then compared with the one the window uses, which rules out a
    // second, unused menu bar of that name.
    QMenuBar *bar = m_f->child<QMenuBar>("MainMenu1");
    QCOMPARE(m_f->window->menuBar(), bar);
    QCOMPARE(bar->actions().size(), 1);
    QMenu *records = m_f->child<QMenu>("N1");
    QCOMPARE(bar->actions().first()->menu(), records);
    // Exactly as written: no access-key letters, no shortcut.
    QCOMPARE(bar->actions().first()->text(), u"记录"_qs);
    QCOMPARE(records->actions().size(), 1);
    QAction *edit = records->actions().first();
    QCOMPARE(edit->objectName(), u"N2"_qs);
    QCOMPARE(edit->text(), u"编辑"_qs);
    QVERIFY(edit->shortcut().isEmpty());
}

void TestFormMain::clientSizeAndCentredPosition()
{
    m_f->show();
    QCOMPARE(m_f->window->centralWidget()->size(), QSize(1370, 668));
    // QRect::bottom() is the last row inside the rectangle, so the client area starts one pixel
    // below it, with no gap and no overlap.
    QCOMPARE(m_f->window->centralWidget()->y(), m_f->window->menuBar()->geometry().bottom() + 1);
    // Scrolled content as large as the scroll area itself means that neither a frame nor a scroll
    // bar takes space at the first size.
    QCOMPARE(client()->size(), QSize(1370, 668));

    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // Half of the spare room goes to the left and top, rounded down. A desktop of 1920 x 1080
    // gives (267, 176). On a desktop smaller than the window the spare room is negative, and
    // std::max keeps the window at the desktop's corner instead of pushing it outside.
    const QPoint centred(desktop.x() + std::max(0, (desktop.width() - 1386) / 2),
        desktop.y() + std::max(0, (desktop.height() - 727) / 2));
    QCOMPARE(m_f->window->pos(), centred);
}

// The test command runs this once more on two screens smaller than the
// window: 1366 x 768 (a common laptop) and 1024 x 600.
void TestFormMain::windowFitsTheScreen()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    m_f->show();
    QScrollArea *area = scrollArea();

    // The two directions are judged apart. The outer size is 16 wider and 59 higher than the 1370
    // x 668 client area, so a free area of 1366 x 768 is too narrow but high enough, and only the
    // width is then fitted.
    const bool tooWide = available.width() < 1386;
    const bool tooHigh = available.height() < 727;
    const QRect frame = m_f->window->frameGeometry();
    // Being too wide for the screen does not by itself call for a scroll bar. The content ends at
    // the right edge of the panel, 32 + 1313 = 1345, so a viewport from 1345 to 1369 wide still
    // shows everything. The same holds downwards with 456 + 177 = 633.
    QCOMPARE(area->horizontalScrollBar()->isVisible(), tooWide && area->viewport()->width() < 1345);
    QCOMPARE(area->verticalScrollBar()->isVisible(), tooHigh && area->viewport()->height() < 633);
    if (!tooWide && !tooHigh) {
        // Nothing changes: the size the layout was made for.
        QCOMPARE(area->size(), QSize(1370, 668));
        return;
    }

    // Fitted to the free area in the direction that is too large, centred in it.
    QVERIFY2(available.contains(frame),
        qPrintable(u"%1,%2 %3x%4"_qs.arg(frame.x())
                       .arg(frame.y())
                       .arg(frame.width())
                       .arg(frame.height())));
    // Centring an odd remainder is off by half a pixel in either direction, hence the small
    // tolerance.
    QVERIFY((frame.center() - available.center()).manhattanLength() <= 2);
    if (tooWide)
        QCOMPARE(frame.width(), available.width());
    else
        QCOMPARE(area->width(), 1370);
    if (tooHigh)
        QCOMPARE(frame.height(), available.height());
    else
        QCOMPARE(area->height(), 668);

    // The grid still keeps its distances to the visible area's edges, and
    // scrolling to the end shows the export link at the far right.
    const DBGridEh *grid = m_f->grid();
    // The grid's geometry is in content coordinates, so the scroll value is added to find the
    // visible right edge in the same coordinates. At the first size this is 1370 - 1333 - 1 + 0 =
    // 36, and scrolling must not change it.
    QCOMPARE(area->viewport()->width() - grid->geometry().right() - 1
            + area->horizontalScrollBar()->value(),
        36);
    // A control's bottom-right corner is in view.
    const auto cornerInView = [&](const char *name) {
        const QWidget *w = m_f->child(name);
        // mapTo() takes the scroll position into account, so the same corner can be outside the
        // viewport before scrolling and inside it afterwards.
        return area->viewport()->rect().contains(
            w->mapTo(area->viewport(), w->rect().bottomRight()));
    };
    // The horizontal bar is left at its end for the panel check that follows, because the panel's
    // corner is the far corner of the content in both directions. A hidden bar has nothing to
    // scroll and stays at 0.
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    QVERIFY(cornerInView("LbExport"));
    // And scrolling down shows the detail panel to its corner.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QVERIFY(cornerInView("Panel1"));
}

// Rectangles are relative to the client area. The text column counts only for labels, buttons and
// line edits; for the navigator, the grid and the panel it stays empty and is not compared.
void TestFormMain::controlRectangles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("text");

    QTest::newRow("Label1") << u"Label1"_qs << QRect(32, 29, 120, 15) << u"法律法规标准名称"_qs;
    QTest::newRow("EditLaws") << u"EditLaws"_qs << QRect(176, 25, 193, 23) << QString();
    QTest::newRow("Label2") << u"Label2"_qs << QRect(408, 29, 90, 15) << u"文号或标准号"_qs;
    QTest::newRow("EditNo") << u"EditNo"_qs << QRect(512, 25, 121, 23) << QString();
    QTest::newRow("Button1") << u"Button1"_qs << QRect(656, 24, 75, 25) << u"查找"_qs;
    QTest::newRow("DBNavigator1") << u"DBNavigator1"_qs << QRect(776, 16, 360, 41) << QString();
    QTest::newRow("LbExport") << u"LbExport"_qs << QRect(1192, 24, 104, 16) << u"导出EXCEL表格"_qs;
    QTest::newRow("DBGridEh1") << u"DBGridEh1"_qs << QRect(32, 64, 1302, 377) << QString();
    QTest::newRow("Panel1") << u"Panel1"_qs << QRect(32, 456, 1313, 177) << QString();
}

void TestFormMain::controlRectangles()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QFETCH(QString, text);

    m_f->show();
    // The name comes from the data row, so the lookup is checked before use: a misspelt or missing
    // control fails its own row instead of crashing the run.
    QWidget *control = m_f->window->findChild<QWidget *>(name);
    QVERIFY(control);
    // The parent is checked before the rectangle, because geometry() is relative to the parent and
    // the same numbers under another one would mean another place.
    QCOMPARE(control->parentWidget(), client());
    QCOMPARE(control->geometry(), rect);
    if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text(), text);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        QCOMPARE(button->text(), text);
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        QCOMPARE(edit->text(), text);
}

void TestFormMain::panelLabels()
{
    const QList<std::tuple<const char *, QString, QPoint>> labels {
        { "Label3", u"法律法规、部门规章、标准名称"_qs, { 15, 30 } },
        { "Label4", u"发文号及修订情况、标准编号"_qs, { 15, 62 } },
        { "Label6", u"最新发布日期"_qs, { 46, 98 } },
        { "Label7", u"最新施行日期"_qs, { 302, 93 } },
        { "Label8", u"发布部门"_qs, { 942, 21 } },
        { "Label9", u"查阅网址"_qs, { 607, 94 } },
        { "Label10", u"失效日期"_qs, { 607, 128 } },
        { "Label11", u"类型1"_qs, { 87, 128 } },
        { "Label12", u"类型2"_qs, { 351, 128 } },
    };
    QWidget *panel = m_f->child("Panel1");
    for (const auto &[name, text, pos] : labels) {
        auto *label = m_f->child<QLabel>(name);
        QCOMPARE(label->parentWidget(), panel);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->pos(), pos);
        // Positions are fixed but widths follow the font, so the check is only that the label is
        // at least as wide as its text and cuts nothing off.
        QVERIFY(label->width() >= QFontMetrics(label->font()).horizontalAdvance(text));
    }
}

// These rectangles are relative to Panel1, not to the client area. DBEdit1 at (247, 22) therefore
// lies at (279, 478) in the client area, as the panel starts at (32, 456).
void TestFormMain::panelEditors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("field");

    QTest::newRow("DBEdit1") << u"DBEdit1"_qs << QRect(247, 22, 441, 23) << u"title"_qs;
    QTest::newRow("DBEdit2") << u"DBEdit2"_qs << QRect(687, 94, 601, 23) << u"url"_qs;
    QTest::newRow("DBEdit3") << u"DBEdit3"_qs << QRect(247, 54, 1041, 23) << u"publish_No"_qs;
    QTest::newRow("DBEdit4") << u"DBEdit4"_qs << QRect(150, 93, 121, 23) << u"Date_publish"_qs;
    QTest::newRow("DBEdit5") << u"DBEdit5"_qs << QRect(406, 90, 121, 23) << u"Date_Valid"_qs;
    QTest::newRow("DBCheckBox1") << u"DBCheckBox1"_qs << QRect(727, 22, 193, 17) << u"Valid"_qs;
    QTest::newRow("DBEdit6") << u"DBEdit6"_qs << QRect(1015, 14, 249, 23) << u"publisher"_qs;
    QTest::newRow("DBEdit7") << u"DBEdit7"_qs << QRect(686, 120, 121, 23) << u"date_invalide"_qs;
    QTest::newRow("DBComboBox1") << u"DBComboBox1"_qs << QRect(151, 120, 145, 23) << u"type1"_qs;
    QTest::newRow("DBComboBox2") << u"DBComboBox2"_qs << QRect(399, 120, 145, 23) << u"type2"_qs;
}

void TestFormMain::panelEditors()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QFETCH(QString, field);

    m_f->show();
    QWidget *editor = m_f->window->findChild<QWidget *>(name);
    QVERIFY(editor);
    QCOMPARE(editor->parentWidget(), m_f->child("Panel1"));
    QCOMPARE(editor->geometry(), rect);
    auto *source = m_f->child<DataSource>("DataSource1");
    // The cast that succeeds decides which checks apply. Edits and combo boxes must be read-only
    // at this stage, whereas the check box must not be.
    if (auto *edit = qobject_cast<DBEdit *>(editor)) {
        QCOMPARE(edit->dataField(), field);
        QCOMPARE(edit->dataSource(), source);
        QVERIFY(edit->isReadOnly());
    } else if (auto *combo = qobject_cast<DBComboBox *>(editor)) {
        QCOMPARE(combo->dataField(), field);
        QCOMPARE(combo->dataSource(), source);
        QVERIFY(combo->isReadOnly());
        QCOMPARE(combo->maxVisibleItems(), 8);
        // The lists are compared as a whole, so the order of the entries counts as well as their
        // wording. The second list has more entries than the eight that drop down at once.
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        const QStringList expected = name == u"DBComboBox1"
            ? QStringList { u"法律"_qs, u"行政法规"_qs, u"部门规章"_qs, u"标准"_qs }
            : QStringList { u"-----"_qs, u"主席令"_qs, u"国务院令"_qs, u"部令"_qs, u"国家标准"_qs,
                  u"行业标准"_qs, u"地方标准"_qs, u"地方律法"_qs, u"地方规章"_qs, u"通知文件"_qs,
                  u"其他"_qs };
        QCOMPARE(items, expected);
    } else {
        auto *check = qobject_cast<DBCheckBox *>(editor);
        QVERIFY(check);
        QCOMPARE(check->dataField(), field);
        QCOMPARE(check->dataSource(), source);
        QCOMPARE(check->text(), u"有效性（选中表示有效）"_qs);
        QVERIFY(!check->isReadOnly());
        // The first entry is current: its title shows in the panel.
        QCOMPARE(m_f->child<DBEdit>("DBEdit1")->text(), u"中华人民共和国安全生产法"_qs);
        QCOMPARE(check->checkState(), Qt::Checked);
    }
    // Read-only editors still have to be reachable with Tab; tabOrder() and
    // tabKeyWalksTheControls() rely on it.
    QVERIFY(editor->focusPolicy() & Qt::TabFocus);
}

// Moves the current record with the keyboard and reads the bound editors at once, with no event
// loop in between, so the grid, the result set and the panel must be updated within the key event
// itself.
void TestFormMain::panelFollowsTheGrid()
{
    m_f->show();
    auto *grid = m_f->child<DBGridEh>("DBGridEh1");
    auto *title = m_f->child<DBEdit>("DBEdit1");
    auto *valid = m_f->child<DBCheckBox>("DBCheckBox1");
    QVERIFY(grid->hasFocus());
    // Keys go to the widget that really has the focus. hasFocus() on the grid also holds when the
    // grid has handed its focus to a widget inside, and that widget is the one that must get the
    // key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(title->text(), u"危险化学品安全管理条例"_qs);
    QCOMPARE(valid->checkState(), Qt::Unchecked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(title->text(), u"中华人民共和国安全生产法"_qs);
    QCOMPARE(valid->checkState(), Qt::Checked);

    // A closed result set empties the panel.
    m_f->child<ResultSet>("ADOQuery1")->close();
    QCOMPARE(title->text(), QString());
    QCOMPARE(valid->checkState(), Qt::Unchecked);
}

void TestFormMain::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("underline");

    // A sample of controls from the client area and from the panel that share one size; only the
    // export link is larger and underlined.
    for (const char *name : { "Label1", "EditLaws", "Label2", "EditNo", "Button1", "DBGridEh1",
             "Panel1", "Label3", "Label12" })
        QTest::newRow(name) << QString::fromLatin1(name) << 15 << false;
    QTest::newRow("LbExport") << u"LbExport"_qs << 16 << true;
}

void TestFormMain::fonts()
{
    QFETCH(QString, name);
    QFETCH(int, pixelSize);
    QFETCH(bool, underline);

    QWidget *control = m_f->window->findChild<QWidget *>(name);
    QVERIFY(control);
    // QFontInfo describes the font that was actually found, while QFont would only repeat what was
    // asked for. A missing face or a failed substitution therefore shows up here.
    const QFontInfo info(control->font());
    // 宋体 reaches the installed Song face.
    QCOMPARE(info.family(), u"AR PL UMing CN"_qs);
    QCOMPARE(info.pixelSize(), pixelSize);
    QCOMPARE(info.underline(), underline);
    QVERIFY(!info.bold());
    QVERIFY(!info.italic());
}

// The link has to look inactive while it is disabled: no cursor of its own and the application's
// ordinary disabled text colour. The cursor must then follow the enabled state both ways.
void TestFormMain::exportLinkIsDisabledUntilEditMode()
{
    auto *link = m_f->child<QLabel>("LbExport");
    QVERIFY(!link->isEnabled());
    // Without this attribute the label takes its cursor from its parent, so the arrow found next
    // is inherited and not set on the link.
    QVERIFY(!link->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(link->cursor().shape(), Qt::ArrowCursor);
    // The blue is set for the active group only as far as the greyed look allows: the disabled
    // group must still match the application palette, or a disabled link would be painted blue.
    QCOMPARE(link->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(link->palette().color(QPalette::Disabled, QPalette::WindowText),
        QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));

    link->setEnabled(true);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    link->setEnabled(false);
    QCOMPARE(link->cursor().shape(), Qt::ArrowCursor);
}

void TestFormMain::exportLinkPixels_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("disabled") << false;
    QTest::newRow("enabled") << true;
}

// Grabs the link as painted and sorts its pixels by colour, which also catches a style that
// ignores the palette checked in exportLinkIsDisabledUntilEditMode().
void TestFormMain::exportLinkPixels()
{
    QFETCH(bool, enabled);

    m_f->show();
    auto *link = m_f->child<QLabel>("LbExport");
    link->setEnabled(enabled);
    // RGB32 makes each pixel opaque, so comparing whole QColor values with the face and with pure
    // blue is exact.
    const QImage image = link->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor face = client()->palette().color(QPalette::Button);
    // The top right corner carries no text, so it must show the plain face. The loop below depends
    // on this, as it takes whatever differs from the face for text.
    QCOMPARE(image.pixelColor(image.width() - 1, 0), face);

    // The text's pixels: whatever differs from the button face behind it. A
    // glyph's edge blends the text colour into the face.
    const auto blendOfBlue = [&face](const QColor &c) {
        // Pure blue has no red, so the loss of red tells how much of the pixel the text covers.
        // With a face of 240 in each channel, a red of 120 gives a = 0.5; green should then be 120
        // and blue 120 + 127.5 = 247.5. The tolerance of 12 absorbs rounding.
        const double a = 1.0 - double(c.red()) / face.red();
        return qAbs(c.green() - face.green() * (1 - a)) <= 12
            && qAbs(c.blue() - (face.blue() * (1 - a) + 255 * a)) <= 12;
    };
    int textPixels = 0;
    int pureBlue = 0;
    int bluish = 0;
    // Stays at -1 when no row is filled enough, which then fails the check that the underline lies
    // in the lower half.
    int underlineRow = -1;
    for (int y = 0; y < image.height(); ++y) {
        int inRow = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == face)
                continue;
            ++textPixels;
            ++inRow;
            if (c == QColor(0, 0, 255))
                ++pureBlue;
            // A clear surplus of blue over the other two channels, with room for a slightly tinted
            // grey. The count is used for the disabled link, which must have none.
            if (c.blue() - std::max(c.red(), c.green()) > 24)
                ++bluish;
            // The check sits here and not in the lambda because QFAIL returns from the function it
            // stands in; this way it ends the test at the first wrong pixel and names its place.
            if (enabled && !blendOfBlue(c))
                QFAIL(qPrintable(u"not blue at %1,%2: %3"_qs.arg(x).arg(y).arg(c.name())));
        }
        // The underline runs under the whole text.
        if (inRow > image.width() / 2)
            underlineRow = y;
    }
    QVERIFY(textPixels > 100);
    QVERIFY(underlineRow > image.height() / 2);
    if (enabled) {
        // The blue itself, in the underline at least.
        QVERIFY2(pureBlue > image.width() / 2, qPrintable(QString::number(pureBlue)));
        QCOMPARE(image.pixelColor(image.width() / 4, underlineRow), QColor(0, 0, 255));
    } else {
        // Greyed: no blue at all.
        QCOMPARE(bluish, 0);
        // Sampled at a quarter of the width on the underline, where the line is solid. Grey means
        // that the channels nearly agree, and the line must be darker than the face to be visible.
        const QColor grey = image.pixelColor(image.width() / 4, underlineRow);
        QVERIFY2(qAbs(grey.red() - grey.blue()) < 16 && qAbs(grey.green() - grey.blue()) < 16
                && grey.value() < face.value(),
            qPrintable(grey.name()));
    }
}

// The navigator keeps its place in the layout, as controlRectangles() checks, but it must not be
// seen or take the focus.
void TestFormMain::navigatorIsHiddenAndNoTabStop()
{
    m_f->show();
    QWidget *navigator = m_f->child("DBNavigator1");
    QVERIFY(!navigator->isVisible());
    QCOMPARE(navigator->focusPolicy(), Qt::NoFocus);
}

// Checks the chain from connection to result set to data source to grid. The SQL text must equal
// that of a default CatalogueQuery with no parameters, so the window opens on the unfiltered
// catalogue, at record 1.
void TestFormMain::dataComponents()
{
    auto *connection = m_f->child<DatabaseConnection>("ADOConnection1");
    auto *resultSet = m_f->child<ResultSet>("ADOQuery1");
    auto *source = m_f->child<DataSource>("DataSource1");
    QVERIFY(connection->isConnected());
    QCOMPARE(resultSet->sqlText(), CatalogueQuery().sqlText());
    QCOMPARE(resultSet->parameters(), QStringList());
    QCOMPARE(resultSet->updateTable(), CatalogueQuery::tableName());
    QVERIFY(resultSet->isActive());
    QCOMPARE(resultSet->recNo(), 1);
    QCOMPARE(source->resultSet(), resultSet);
    QVERIFY(!source->autoEdit());
    QCOMPARE(m_f->child<DBGridEh>("DBGridEh1")->dataSource(), source);
}

void TestFormMain::tabOrder()
{
    // The controls of the client area in the order in which Tab reaches them;
    // a control that hands its focus to a widget inside counts once.
    const auto isTabStop = [this](QWidget *w) {
        // The window is not shown in this test, so isVisible() would be false throughout;
        // isVisibleTo() asks whether the widget would appear with the window. A widget with a
        // focus proxy is passed over, since the widget it points to is met in the chain on its
        // own.
        return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled()
            && w->isVisibleTo(m_f->window.get());
    };
    const auto controlOf = [this](QWidget *w) {
        // Climbs from an inner widget to the control that sits directly on the client area or on
        // the panel. A view inside the grid thus becomes DBGridEh1, while an editor on the panel
        // stops at itself and is not reduced to Panel1.
        while (w->parentWidget() && w->parentWidget() != client()
            && w->parentWidget() != m_f->child("Panel1"))
            w = w->parentWidget();
        return w;
    };
    // The focus chain is a ring through the widgets of the window, so the walk starts at the first
    // real stop after the window and ends when it comes round to it again.
    QWidget *first = m_f->window->nextInFocusChain();
    while (!isTabStop(first))
        first = first->nextInFocusChain();
    QList<QWidget *> stops;
    QWidget *w = first;
    // The loop tests at its end because w equals first at the start. The limit of 30, well above
    // the 14 stops expected, ends a walk that keeps collecting stops without returning to first.
    do {
        if (isTabStop(w))
            stops << controlOf(w);
        w = w->nextInFocusChain();
    } while (w != first && stops.size() < 30);
    // Panel editors count as themselves, the rest as the client area's controls.
    QCOMPARE(stops,
        (QList<QWidget *> { m_f->child("DBGridEh1"), m_f->child("EditLaws"), m_f->child("EditNo"),
            m_f->child("Button1"), m_f->child("DBEdit1"), m_f->child("DBEdit2"),
            m_f->child("DBEdit3"), m_f->child("DBEdit4"), m_f->child("DBEdit5"),
            m_f->child("DBCheckBox1"), m_f->child("DBEdit6"), m_f->child("DBEdit7"),
            m_f->child("DBComboBox1"), m_f->child("DBComboBox2") }));
}

// Complements tabOrder() with real key presses: a few steps in the top row, the passage into the
// panel, the wrap from the last editor to the grid, and one step backwards.
void TestFormMain::tabKeyWalksTheControls()
{
    m_f->show();
    QVERIFY(m_f->child("DBGridEh1")->hasFocus());
    m_f->child("EditLaws")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_f->child("EditNo"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_f->child("Button1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_f->child("DBEdit1"));
    // Entered from the keyboard: the whole text is selected, read-only or not.
    QCOMPARE(m_f->child<DBEdit>("DBEdit1")->selectedText(), m_f->child<DBEdit>("DBEdit1")->text());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_f->child("DBEdit2"));
    // The focus is set directly on the last stop, so the wrap-around is tested without walking
    // through the whole panel.
    m_f->child("DBComboBox2")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(m_f->child("DBGridEh1")->hasFocus());
    m_f->child("EditLaws")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(m_f->child("DBGridEh1")->hasFocus());
}

void TestFormMain::resizing_data()
{
    QTest::addColumn<QSize>("clientSize");
    QTest::addColumn<bool>("horizontalBar");
    QTest::addColumn<bool>("verticalBar");
    QTest::addColumn<QSize>("gridSize");

    // The thickness of a scroll bar depends on the style, so it is asked for rather than written
    // as a number in the expected sizes.
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The grid is 68 narrower and 291 lower than the visible area: 1370 - 68 = 1302 and 668 - 291
    // = 377. A scroll bar reduces the visible area across its direction, so "lower", with a
    // vertical bar, expects a width of 1400 - 68 - bar.
    QTest::newRow("initial") << QSize(1370, 668) << false << false << QSize(1302, 377);
    QTest::newRow("wider") << QSize(1600, 668) << false << false << QSize(1532, 377);
    QTest::newRow("taller") << QSize(1370, 900) << false << false << QSize(1302, 609);
    // The smallest size without scroll bars. The next two rows go one pixel below it, in width and
    // in height, and each must bring up just the one bar.
    QTest::newRow("panel edges") << QSize(1345, 633) << false << false << QSize(1277, 342);
    QTest::newRow("narrower") << QSize(1344, 700) << true << false << QSize(1276, 409 - bar);
    QTest::newRow("lower") << QSize(1400, 632) << false << true << QSize(1332 - bar, 341);
    QTest::newRow("small") << QSize(900, 500) << true << true << QSize(832 - bar, 209 - bar);
    // The grid stops at its own smallest size; it may then pass under the panel.
    QTest::newRow("tiny") << QSize(120, 250) << true << true << QSize();
}

void TestFormMain::resizing()
{
    QFETCH(QSize, clientSize);
    QFETCH(bool, horizontalBar);
    QFETCH(bool, verticalBar);
    QFETCH(QSize, gridSize);

    m_f->show();
    resizeClient(clientSize);
    QScrollArea *area = scrollArea();
    // Scroll bars come and go when the layout settles, so both are waited for before any geometry
    // is read.
    QTRY_COMPARE_WITH_TIMEOUT(area->horizontalScrollBar()->isVisible(), horizontalBar, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(area->verticalScrollBar()->isVisible(), verticalBar, 2000);
    // Asked again because a vertical bar narrows the viewport and could bring up a horizontal one
    // after the first check had passed.
    QCOMPARE(area->horizontalScrollBar()->isVisible(), horizontalBar);

    // The fixed controls' area keeps its smallest size in a direction with a scroll bar.
    QWidget *viewport = area->viewport();
    const QSize visible = viewport->size();
    // In a direction where the visible area is smaller than 1345 or 633 the content keeps that
    // size and scrolls; otherwise it fills the visible area. For "small" both limits apply, for
    // "narrower" only the width.
    QCOMPARE(client()->size(), visible.expandedTo(QSize(1345, 633)));

    // The grid keeps its distances to the visible area's edges, down to its own
    // smallest size, and so stays wholly in view with its scroll bars.
    auto *grid = m_f->child<DBGridEh>("DBGridEh1");
    const QSize smallest = grid->minimumSizeHint();
    // 68 is the left margin of 32 plus the right one of 36, and 291 is the top margin of 64 plus
    // the 227 below the grid. For "tiny" the height would be negative, and expandedTo() raises it
    // to the smallest size.
    const QRect expected(
        QPoint(32, 64), QSize(visible.width() - 68, visible.height() - 291).expandedTo(smallest));
    // An invalid size in the data row, QSize(), stands for a grid held at its smallest size, whose
    // figures depend on the style and are therefore read from the grid.
    if (gridSize.isValid())
        QCOMPARE(expected.size(), gridSize);
    else
        QCOMPARE(expected.size(), smallest);
    const auto inViewport = [viewport](const QWidget *w) {
        // Gives a widget's rectangle as seen in the viewport. Unlike geometry(), it changes when
        // the content scrolls under a widget that does not move with it.
        return QRect(w->mapTo(viewport, QPoint(0, 0)), w->size());
    };
    QCOMPARE(inViewport(grid), expected);
    const QScrollBar *gridBar = grid->view()->horizontalScrollBar();
    QVERIFY(gridBar->isVisible());
    if (gridSize.isValid()) {
        QVERIFY(viewport->rect().contains(inViewport(grid)));
        QVERIFY(viewport->rect().contains(inViewport(gridBar)));
    }

    // Everything else stays where it was on the scrolled content.
    const QRect panel(32, 456, 1313, 177);
    QCOMPARE(m_f->child("Panel1")->geometry(), panel);
    QCOMPARE(m_f->child("EditLaws")->geometry(), QRect(176, 25, 193, 23));
    QCOMPARE(m_f->child("LbExport")->geometry(), QRect(1192, 24, 104, 16));

    // Scrolled to the far end, the fixed controls move and the grid does not.
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    // Taken after both bars are at their ends. The largest offset is what the viewport lacks: with
    // a viewport 885 wide, it is 1345 - 885 = 460.
    const QPoint offset(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
    QCOMPARE(offset.x(), horizontalBar ? 1345 - visible.width() : 0);
    QCOMPARE(offset.y(), verticalBar ? 633 - visible.height() : 0);
    QCOMPARE(inViewport(m_f->child("Panel1")), panel.translated(-offset));
    QCOMPARE(inViewport(grid), expected);
    // The panel's right and bottom edges are the content's.
    if (horizontalBar)
        QCOMPARE(inViewport(m_f->child("Panel1")).right(), viewport->width() - 1);
    if (verticalBar)
        QCOMPARE(inViewport(m_f->child("Panel1")).bottom(), viewport->height() - 1);
}

// At 900 high the grid reaches down to 64 + 609 = 673 and so covers the area of the panel, which
// starts at 456. The panel must stay on top there, or its editors would be hidden and get no
// clicks.
void TestFormMain::panelStaysInFrontOfAGrownGrid()
{
    m_f->show();
    resizeClient(QSize(1370, 900));
    QWidget *grid = m_f->child("DBGridEh1");
    QWidget *panel = m_f->child("Panel1");
    QVERIFY(grid->geometry().intersects(panel->geometry()));
    // Lies inside both rectangles. childAt() returns the innermost widget at the point, which may
    // be a control on the panel, so a descendant of the panel counts as well.
    const QPoint overlap(100, 500);
    QVERIFY(grid->geometry().contains(overlap));
    QWidget *top = client()->childAt(overlap);
    QVERIFY(top == panel || panel->isAncestorOf(top));
}

// Sends the tooltip event directly instead of waiting for the mouse to rest. QToolTip::isVisible()
// is about the whole application, so the window is tried first, while no tip can be showing yet.
void TestFormMain::noTooltips()
{
    m_f->show();
    auto *edit = m_f->child("EditLaws");
    edit->setToolTip(u"hint"_qs);
    const QPoint inside = edit->rect().center();
    QHelpEvent help(QEvent::ToolTip, inside, edit->mapToGlobal(inside));
    QApplication::sendEvent(edit, &help);
    QVERIFY(!QToolTip::isVisible());

    // The same event shows a tip outside the window.
    QWidget other;
    other.setToolTip(u"hint"_qs);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QHelpEvent otherHelp(QEvent::ToolTip, QPoint(1, 1), other.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&other, &otherHelp);
    QVERIFY(QToolTip::isVisible());
    // The tip belongs to the application and not to the fixture, so it is put away here rather
    // than left to later tests.
    QToolTip::hideText();
}

// The widths add up to 1381, more than the 1302 of the grid at the first size, which is why the
// grid shows a horizontal scroll bar of its own from the start.
void TestFormMain::gridColumns_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<bool>("sortable");

    // Uses the field name as the row's tag, so a failure names the column. This needs each field
    // to occur once.
    const auto row = [](int index, const char *field, const QString &title, int width, bool centred,
                         bool sortable) {
        QTest::newRow(field) << index << QString::fromLatin1(field) << title << width << centred
                             << sortable;
    };
    row(0, "Id", u"序号"_qs, 38, true, true);
    row(1, "title", u"法律、法规、技术标准名称"_qs, 239, false, false);
    row(2, "publish_No", u"发文号或标准编号、修订情况"_qs, 278, false, false);
    row(3, "Date_publish", u"最新发布日期"_qs, 103, true, true);
    row(4, "Date_Valid", u"最新施行日期"_qs, 95, true, true);
    row(5, "publisher", u"发布部门"_qs, 76, true, false);
    row(6, "Valid", u"有效性"_qs, 53, true, false);
    row(7, "url", u"查看电子文档"_qs, 120, false, false);
    row(8, "date_invalide", u"失效日期"_qs, 79, true, true);
    row(9, "type1", u"类型1"_qs, 100, true, true);
    row(10, "type2", u"类型2"_qs, 100, true, true);
    row(11, "media", u"媒质"_qs, 100, true, false);
}

void TestFormMain::gridColumns()
{
    QFETCH(int, index);
    QFETCH(QString, fieldName);
    QFETCH(QString, title);
    QFETCH(int, width);
    QFETCH(bool, centred);
    QFETCH(bool, sortable);

    const QList<ColumnEh *> columns = m_f->child<DBGridEh>("DBGridEh1")->columns();
    // The count is checked before the index is used, so a missing column fails the test instead of
    // reading past the end of the list.
    QCOMPARE(columns.size(), 12);
    const ColumnEh *column = columns[index];
    QCOMPARE(column->fieldName, fieldName);
    QCOMPARE(column->title, title);
    QCOMPARE(column->width, width);
    QCOMPARE(column->alignment,
        centred ? Qt::Alignment(Qt::AlignHCenter) : Qt::Alignment(Qt::AlignLeft));
    QCOMPARE(column->sortable, sortable);
    QCOMPARE(column->wordWrap, fieldName == u"publish_No");
    QVERIFY(column->visible);
    // Only the validity column carries a callback for its cells; validityHighlight() tests what
    // that callback does.
    QCOMPARE(bool(column->onGetCellParams), fieldName == u"Valid");

    const QFontInfo font(column->font);
    QCOMPARE(font.family(), u"AR PL UMing CN"_qs);
    QCOMPARE(font.pixelSize(), 15);
    const bool isUrl = fieldName == u"url";
    QCOMPARE(font.underline(), isUrl);
    // The other columns hold an invalid QColor, meaning that no colour has been set, which is not
    // the same as black.
    QCOMPARE(column->fontColor, isUrl ? QColor(0, 0, 255) : QColor());
}

void TestFormMain::validityHighlight_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<bool>("red");

    // The three states are run both outside and inside the cell editor, since the colour must
    // depend on the state alone. A greyed box counts as not valid and turns red like a clear one.
    for (bool editMode : { false, true }) {
        const char *suffix = editMode ? " in editor" : "";
        QTest::addRow("checked%s", suffix) << int(CheckboxState::Checked) << editMode << false;
        QTest::addRow("clear%s", suffix) << int(CheckboxState::Unchecked) << editMode << true;
        QTest::addRow("greyed%s", suffix) << int(CheckboxState::Grayed) << editMode << true;
    }
}

// Calls the callback of the column directly with filled-in parameters, so neither the catalogue
// rows nor any painting affects the result.
void TestFormMain::validityHighlight()
{
    QFETCH(int, state);
    QFETCH(bool, editMode);
    QFETCH(bool, red);

    // Index 6 is the "Valid" column, as listed in gridColumns_data().
    ColumnEh *valid = m_f->child<DBGridEh>("DBGridEh1")->columns().at(6);
    // A background other than white, so a callback that reset it to a default instead of leaving
    // it alone would be noticed.
    const QColor stripe = QApplication::palette().color(QPalette::Button);
    ColCellParamsEh params;
    params.alignment = Qt::AlignHCenter;
    params.background = stripe;
    params.checkboxState = CheckboxState(state);
    params.font = valid->font;
    params.text = u"True"_qs;
    params.state = 3;

    // Through the column, as the grid calls it.
    valid->onGetCellParams(valid, editMode, params);
    QCOMPARE(params.background, red ? QColor(255, 0, 0) : stripe);
    // Nothing else changes.
    QCOMPARE(params.checkboxState, CheckboxState(state));
    QCOMPARE(params.alignment, Qt::Alignment(Qt::AlignHCenter));
    QCOMPARE(params.font, valid->font);
    QCOMPARE(params.text, u"True"_qs);
    QCOMPARE(params.state, 3);
    QCOMPARE(params.imageIndex, -1);
    QVERIFY(params.readOnly);
}

// Checks the fixed parts of the grid and the place of its cells, all of which follow from the
// height of the font.
void TestFormMain::gridLinesAndFixedParts()
{
    // With the window's font: one line of 15 pixels plus 4, and the grid line below it.
    m_f->show();
    auto *grid = m_f->child<DBGridEh>("DBGridEh1");
    QCOMPARE(grid->titleRow()->height(), 19);
    QCOMPARE(grid->indicatorColumn()->width(), 11);
    // One indicator section for each of the two entries in the catalogue.
    QCOMPARE(grid->indicatorColumn()->count(), 2);
    for (int line = 0; line < 2; ++line) {
        QCOMPARE(grid->indicatorColumn()->sectionSize(line), 20);
        // Column 1 starts where column 0 ends, at 38, and line n starts at 20 * n. The cell leaves
        // one pixel for the grid line on each axis: 239 - 1 = 238 and 20 - 1 = 19. The title row
        // and the indicator column are not part of these coordinates.
        QCOMPARE(grid->cellRect(line, grid->columns().at(1)), QRect(38, 20 * line, 238, 19));
    }
    // The columns are wider than the grid at the window's first size.
    QVERIFY(grid->view()->horizontalScrollBar()->isVisible());
}

// Opening the menu takes the focus away from the grid, and coming back returns it. Neither step
// may post or cancel an entry that has been started but not filled in.
void TestFormMain::menuKeyKeepsAnUntouchedNewEntry()
{
    m_f->show();
    auto *resultSet = m_f->child<ResultSet>("ADOQuery1");
    QVERIFY(m_f->child("DBGridEh1")->hasFocus());
    // Inserting through the result set leaves the focus in the grid, so the key presses start from
    // the same place as they would for a user.
    resultSet->insert();
    // Alt alone enters the menu bar from the keyboard; Esc leaves it again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), m_f->child("MainMenu1"));
    QCOMPARE(resultSet->state(), ResultSet::State::Insert);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(m_f->child("DBGridEh1")->hasFocus());
    QCOMPARE(resultSet->state(), ResultSet::State::Insert);
    // Still the two stored entries: the new one stays pending and does not count.
    QCOMPARE(resultSet->recordCount(), 2);
}

// Supplies main() with an application object and runs the slots of the class. The .moc file has to
// be included after the class, because a class with Q_OBJECT declared in a source file gets its
// meta-object code that way.
QTEST_MAIN(TestFormMain)
#include "tst_formmain.moc"
