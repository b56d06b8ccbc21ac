// The grid's find dialog in the main window, on the embedded SQLite catalogue
// and on PostgreSQL: its layout, the walk of Find next through one or all
// columns, what stays from one opening to the next, and a search that finds
// nothing.
#include "catchingapplication.h"
#include "dbwidgets/dbgridehfinddlg.h"
#include "laws/windowfont.h"
#include "modalwatch.h"
#include "testrows.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>

namespace {

// The entry that ends the Find in list. The test steps write it out as "in <All>", so both must
// change together.
const QString allColumns = QStringLiteral("<All>");

// One row of the layout table. The name is the object name by which control() looks the widget up.
// The order of the rows matters twice: layout() expects Tab to follow it, and it pairs the first
// four rows by index with the labels Label1 to Label4.
struct Control
{
    const char *name;
    QRect geometry;
    QString text; // a button's or check box's text, a list's entries joined by "|"
};

// In tab order.
const QList<Control> controls {
    { "cbText", { 88, 9, 316, 21 }, "" },
    { "cbFindIn", { 88, 32, 192, 21 }, "" },
    { "cbMatchinType", { 88, 55, 144, 21 },
        "From any part of field|Whole field|From beging of field" },
    { "cbFindDirection", { 88, 79, 144, 21 }, "Up|Down|All" },
    { "cbCharCase", { 88, 105, 144, 14 }, "Match &Case" },
    { "cbUseFormat", { 260, 105, 144, 14 }, "Match F&ormat" },
    { "bFind", { 413, 9, 82, 23 }, "&Find next" },
    { "bCancel", { 413, 37, 82, 22 }, "Close" },
};

QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

// A test builds a main window with makeWindow(), opens the dialog over its grid with open(),
// drives it with act() and reads the result from the grid, mostly through where(). The window and
// the dialog are held in the two members, which cleanup() takes down after each data row.
class TestFindDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these three by their names: initTestCase() once before everything, init() and
    // cleanup() around each test and each of its data rows.
    void initTestCase();
    void init();
    void cleanup();

    void layout();
    // Qt Test pairs this with findNext() by the _data suffix and runs that test once for each row
    // added here.
    void findNext_data();
    void findNext();
    void noHitLeavesTheViewAsItWas_data();
    void noHitLeavesTheViewAsItWas();
    void aHitFarAwayComesIntoView();
    void choicesStayFromOneOpeningToTheNext();
    void keyboard();

private:
    // The helpers stand outside the private slots, because Qt Test would run a slot without
    // parameters as a test of its own.
    void makeWindow(const QString &backendName, int fillerRows = 0);
    void open();
    void act(const QString &step);
    QString where() const; // "Id:field" of the current record and column

    // Finds a control of the open dialog by object name and type, so open() must have run before.
    // A name or type that does not fit ends the program: QVERIFY returns without a value and
    // cannot stand in a function that gives back a pointer. Callers therefore use the result
    // without a check.
    template<typename T = QWidget>
    T *control(const char *name) const
    {
        T *found = m_dialog->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    std::unique_ptr<WindowFixture> m_f;
    // A QPointer turns null when the dialog is destroyed, so cleanup() can test it even if the
    // window went first.
    QPointer<TDBGridEhFindDlg> m_dialog;
};

void TestFindDialog::initTestCase()
{
    WindowFont::installSubstitutes();
    // Dates show as the office's system shows them.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

void TestFindDialog::init()
{
    // Takes and drops the errors collected so far, so that the check in cleanup() is about this
    // test alone.
    CatchingApplication::takeErrors();
}

void TestFindDialog::cleanup()
{
    // A test that fails midway leaves the dialog open, and it is application modal. It is closed
    // while its window still exists.
    if (m_dialog)
        m_dialog->reject();
    m_f.reset();
    // Checked after the window is gone, so that errors raised while it closes count as well.
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());
    // A busy cursor that was set and not restored would show here as a non-null override cursor.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestFindDialog::makeWindow(const QString &backendName, int fillerRows)
{
    m_f = std::make_unique<WindowFixture>(TestSupport::backendNamed(backendName));
    // The catalogue is emptied and filled before create(), so that the window finds the rows when
    // it opens.
    TestSupport::recreateCatalogue(m_f->backend);
    TestSupport::exec(m_f->backend, TestRows::sortAndFind());
    // The fixed rows take the Ids 1 to 8, so filler number i gets Id i + 8: "条目 35" is entry 43.
    // The fillers have 电子版 as their medium, which lets a search for 纸质版 pass over all of them.
    if (fillerRows > 0) {
        QStringList values;
        for (int i = 1; i <= fillerRows; ++i)
            values << QStringLiteral("('条目 %1', 'T %1', '电子版')").arg(i);
        TestSupport::exec(m_f->backend,
            u"INSERT INTO law_regulations (title, publish_No, media) VALUES "_qs
                + values.join(u','));
    }
    m_f->create();
    QCOMPARE(m_f->failures, QStringList());
    // The focus arrives through the event loop, so it is waited for and not read at once.
    QTRY_VERIFY_WITH_TIMEOUT(m_f->grid()->hasFocus(), 1000);
}

void TestFindDialog::open()
{
    m_f->grid()->setFocus();
    // The dialog is opened as a user does it, with Ctrl+F in the grid. The key click returns while
    // the dialog is showing, so the dialog blocks input to the other windows without holding up
    // the test, which can go on to drive it.
    QTest::keyClick(m_f->grid()->view(), Qt::Key_F, Qt::ControlModifier);
    m_dialog = m_f->grid()->findDialog();
    QVERIFY(m_dialog);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), m_dialog.data());
    // Key clicks go to QApplication::focusWidget(), which is of use only once the dialog is the
    // active window.
    QVERIFY(QTest::qWaitForWindowActive(m_dialog));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), m_dialog.data(), 1000);
}

QString TestFindDialog::where() const
{
    // Reads the place where the grid stands now, such as "6:title". It does not tell whether the
    // last find had a hit: after a find without one it gives the same place as before.
    return m_f->resultSet()->fieldByName(u"Id"_qs)->asString() + u':'
        + m_f->grid()->currentColumn()->fieldName;
}

// "text T" types T into the emptied text box, "in T" chooses a Find in entry,
// "match N" and "search N" choose by index, "case" and "format" click the
// check boxes, "find" and "ctrl find" click Find next, "enter" and "ctrl
// enter" press Enter in the text box, "shows T" checks the text box.
void TestFindDialog::act(const QString &step)
{
    const QString verb = step.section(u' ', 0, 0);
    // The rest keeps its own spaces: "text 条目 35" gives the verb "text" and the rest "条目 35". A
    // step such as "ctrl find" has the verb "ctrl", which is why the find and enter steps below
    // are compared as a whole.
    const QString rest = step.section(u' ', 1);
    if (verb == u"text") {
        auto *box = control<QComboBox>("cbText");
        // The focus stays in the text box after typing, which the "enter" steps need.
        box->setFocus(Qt::MouseFocusReason);
        box->lineEdit()->clear();
        WindowFixture::typeText(box->lineEdit(), rest);
        // An editable combo box can complete what is typed from its list. This makes sure that the
        // box holds exactly the text asked for.
        QCOMPARE(box->currentText(), rest);
    } else if (verb == u"in") {
        auto *box = control<QComboBox>("cbFindIn");
        // The entry must match in full and in case. A title that is not in the list fails with its
        // name in the message.
        const int index = box->findText(rest);
        QVERIFY2(index >= 0, qPrintable(rest));
        box->setCurrentIndex(index);
    } else if (verb == u"match") {
        // The index follows the list: 0 any part, 1 whole field, 2 from the beginning.
        control<QComboBox>("cbMatchinType")->setCurrentIndex(rest.toInt());
    } else if (verb == u"search") {
        // The index follows the list: 0 Up, 1 Down, 2 All.
        control<QComboBox>("cbFindDirection")->setCurrentIndex(rest.toInt());
    } else if (verb == u"case") {
        QTest::mouseClick(control("cbCharCase"), Qt::LeftButton);
    } else if (verb == u"format") {
        QTest::mouseClick(control("cbUseFormat"), Qt::LeftButton);
    } else if (step == u"find" || step == u"ctrl find") {
        QTest::mouseClick(control("bFind"), Qt::LeftButton,
            verb == u"ctrl" ? Qt::ControlModifier : Qt::NoModifier);
    } else if (verb == u"shows") {
        QCOMPARE(control<QComboBox>("cbText")->currentText(), rest);
    } else if (step == u"enter" || step == u"ctrl enter") {
        // Enter is only meant for the text box here, so a step that moved the focus elsewhere must
        // be followed by "text" before "enter".
        QCOMPARE(QApplication::focusWidget(), control("cbText"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return,
            verb == u"ctrl" ? Qt::ControlModifier : Qt::NoModifier);
    } else {
        // A misspelt step fails the test, where it would otherwise pass by unnoticed.
        QFAIL(qPrintable(u"unknown step "_qs + step));
    }
}

void TestFindDialog::layout()
{
    makeWindow(u"sqlite"_qs);
    open();
    QCOMPARE(m_dialog->objectName(), u"DBGridEhFindDlg"_qs);
    QCOMPARE(m_dialog->windowTitle(), u"Find text"_qs);
    QCOMPARE(m_dialog->size(), QSize(505, 124));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    QCOMPARE(m_dialog->minimumSize(), m_dialog->maximumSize());
    QCOMPARE(m_dialog->windowModality(), Qt::ApplicationModal);
    const QRect screen = m_dialog->screen()->geometry();
    // The dialog is centred on its screen. Two pixels of difference, across and down together, are
    // allowed for rounding.
    QVERIFY((m_dialog->frameGeometry().center() - screen.center()).manhattanLength() <= 2);

    for (const Control &c : controls) {
        QWidget *w = control(c.name);
        QCOMPARE(w->geometry(), c.geometry);
        if (auto *box = qobject_cast<QComboBox *>(w)) {
            // An empty text in the table leaves the entries unchecked here. That holds for cbText
            // and for cbFindIn, whose entries come from the grid and are compared at the end of
            // this test.
            if (!c.text.isEmpty())
                QCOMPARE(itemsOf(box).join(u'|'), c.text);
            QVERIFY(!box->accessibleName().isEmpty());
        } else {
            // The controls in the table that are no combo boxes are check boxes and push buttons,
            // all of them QAbstractButton, so the cast holds. A new row of another kind would need
            // a branch of its own.
            QCOMPARE(static_cast<QAbstractButton *>(w)->text(), c.text);
        }
    }
    // Tab goes through them in the table's order, and round.
    for (int i = 1; i <= controls.size(); ++i) {
        // The walk starts from cbText, which has the focus after the opening. After Tab number i
        // the focus belongs on control i, and after the eighth 8 % 8 = 0 leads back to the first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *w = control(controls[i % controls.size()].name);
        QWidget *focus = QApplication::focusWidget();
        // An editable box may hold the focus itself or in its inner line edit, and both count.
        QVERIFY2(focus == w || w->isAncestorOf(focus), controls[i % controls.size()].name);
    }
    QVERIFY(control<QComboBox>("cbText")->isEditable());
    QCOMPARE(control<QComboBox>("cbText")->maxVisibleItems(), 17);
    QCOMPARE(control<QComboBox>("cbFindIn")->maxVisibleItems(), 17);
    QCOMPARE(control<QComboBox>("cbMatchinType")->currentIndex(), 0);
    QCOMPARE(control<QComboBox>("cbFindDirection")->currentText(), u"All"_qs);
    QVERIFY(!control<QCheckBox>("cbCharCase")->isChecked());
    QVERIFY(control<QCheckBox>("cbUseFormat")->isChecked());
    QVERIFY(control<QPushButton>("bFind")->isDefault());
    // The Tab round above ended here, so this holds only if the round closed.
    QCOMPARE(QApplication::focusWidget(), control("cbText"));

    // The labels at the left edge, named for screen readers without the "&".
    const QList<std::pair<QString, int>> labels { { "Fi&nd What:", 12 }, { "Find &in:", 35 },
        { "Matc&h:", 58 }, { "Sea&rch:", 82 } };
    for (int i = 0; i < labels.size(); ++i) {
        auto *label = control<QLabel>(qPrintable(QStringLiteral("Label%1").arg(i + 1)));
        QCOMPARE(label->text(), labels[i].first);
        QCOMPARE(label->pos(), QPoint(10, labels[i].second));
        // "Fi&nd What:" must be announced as "Find What:", and the box beside the label carries
        // the same name.
        QCOMPARE(label->accessibleName(), QString(labels[i].first).remove(u'&'));
        QCOMPARE(control(controls[i].name)->accessibleName(), label->accessibleName());
    }

    // "Find in": the visible columns in the grid's order, then <All>; the
    // current column (the first) chosen.
    QStringList titles;
    for (const ColumnEh *c : m_f->grid()->visibleColumns())
        titles << c->title;
    titles << allColumns;
    QCOMPARE(itemsOf(control<QComboBox>("cbFindIn")), titles);
    QCOMPARE(control<QComboBox>("cbFindIn")->currentText(), u"序号"_qs);
}

void TestFindDialog::findNext_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("start"); // "Id:field" before the opening
    QTest::addColumn<QStringList>("steps");
    // One place for each step that searches, in order. The other steps add none.
    QTest::addColumn<QStringList>("places"); // "Id:field" after each find

    struct Case
    {
        const char *tag;
        QString start;
        QStringList steps;
        QStringList places;
    };
    const QString any = QStringLiteral("match 0");
    const QString whole = QStringLiteral("match 1");
    const QString beginning = QStringLiteral("match 2");
    const QString up = QStringLiteral("search 0");
    const QString down = QStringLiteral("search 1");
    // Start and places read as Id and field. With All, a fresh search begins at the top: from
    // 8:title, 安全 is found at 1 and then at 2. Up and Down begin beside the current entry: Down
    // from 2 gives 6, 7 and 8. When nothing more is found the place repeats, as the second 8:title
    // there shows. In <All> the search goes on with the next entry after a hit: an empty text
    // matched from the beginning stops at 1:Id and then at 2:Id, not at the second column of entry
    // 1.
    const QList<Case> cases {
        { "default choices: from the top, then down", "8:title", { "text 安全", "find", "find" },
            { "1:title", "2:title" } },
        { "case ignored", "1:publish_No", { "text gb", "find", "find" },
            { "3:publish_No", "4:publish_No" } },
        { "Match Case", "1:publish_No", { "text GB", "case", "find", "find" },
            { "4:publish_No", "4:publish_No" } },
        { "Match Case keeps a text typed in other case than a listed one: Enter", "1:publish_No",
            { "text gb", "find", "case", "text GB", "enter", "shows GB" },
            { "3:publish_No", "4:publish_No" } },
        { "Match Case keeps a text typed in other case than a listed one: the button",
            "1:publish_No", { "text gb", "find", "case", "text GB", "find", "shows GB" },
            { "3:publish_No", "4:publish_No" } },
        { "Ctrl after a hit searches up", "8:title",
            { "text 安全", "find", "find", "find", "ctrl find" },
            { "1:title", "2:title", "6:title", "2:title" } },
        { "Ctrl on a fresh All searches up from the current entry", "5:title",
            { "text 安全", "ctrl find" }, { "2:title" } },
        { "Enter, and Ctrl with Enter", "8:title", { "text 安全", "enter", "enter", "ctrl enter" },
            { "1:title", "2:title", "1:title" } },
        { "Up to the beginning", "6:title", { "text 安全", up, "find", "find", "find" },
            { "2:title", "1:title", "1:title" } },
        { "Down to the end", "2:title", { "text 安全", down, "find", "find", "find", "find" },
            { "6:title", "7:title", "8:title", "8:title" } },
        { "Ctrl turns Down into Up", "6:title", { "text 安全", down, "ctrl find" }, { "2:title" } },
        { "Ctrl turns Up into Down", "2:title", { "text 安全", up, "ctrl find" }, { "6:title" } },
        { "a change of the text starts at the top again", "8:title",
            { "text 安全", "find", "find", "text 安全生产", "find" },
            { "1:title", "2:title", "1:title" } },
        { "a change of the direction starts at the top again", "8:title",
            { "text 安全", "find", "find", down, "search 2", "find" },
            { "1:title", "2:title", "1:title" } },
        { "a change of Match Case goes on down", "8:title", { "text 安全", "find", "case", "find" },
            { "1:title", "2:title" } },
        { "<All> with All: any column of the first entry", "4:title",
            { "text 电子版", "in <All>", "find", "find" }, { "1:media", "5:media" } },
        { "<All> Down: from the next entry's first column", "1:title",
            { "text 主席令", "in <All>", down, "find" }, { "5:publish_No" } },
        { "<All> Up: from the previous entry's last column", "6:title",
            { "text 主席令", "in <All>", up, "find" }, { "5:type2" } },
        { "Whole field", "1:title", { "text 法律", "in 类型1", whole, "find", "find" },
            { "1:type1", "5:type1" } },
        { "Whole field, a part is no hit", "2:title", { "text 法", "in 类型1", whole, "find" },
            { "2:title" } },
        { "From beginning", "8:title", { "text 中华", beginning, "find" }, { "1:title" } },
        { "From beginning, a middle part is no hit", "8:title", { "text 人民", beginning, "find" },
            { "8:title" } },
        { "a date as the grid shows it", "1:title",
            { "text 2018/3/30", "in 最新发布日期", whole, "find" }, { "4:Date_publish" } },
        { "a date in the database's form is no hit", "1:title",
            { "text 2018-03-30", "in 最新发布日期", "find" }, { "1:title" } },
        { "a date without Match Format: its value as text", "1:title",
            { "text 2018/3/30", "in 最新发布日期", "format", whole, "find" },
            { "4:Date_publish" } },
        { "a yes/no value", "1:title", { "text false", "in 有效性", whole, "find", "find" },
            { "2:Valid", "7:Valid" } },
        { "empty text, any part: nothing", "2:title", { "in 失效日期", "find" }, { "2:title" } },
        { "empty text, whole field: the first empty cell", "4:title",
            { "in 失效日期", whole, "find", "find" }, { "1:date_invalide", "3:date_invalide" } },
        { "empty text, whole field: an empty text", "4:title", { "in 查看电子文档", whole, "find" },
            { "2:url" } },
        { "empty text, beginning: the first cell examined", "4:title",
            { "in <All>", beginning, "find", "find" }, { "1:Id", "2:Id" } },
        { "Chinese text in any column", "1:title", { "text 国务院", "in <All>", "find" },
            { "6:publish_No" } },
    };
    // Each case runs on each backend, so both must give the same places. The values are streamed
    // in the order of the columns added above.
    for (const TestSupport::Backend &b : TestSupport::backends())
        for (const Case &c : cases)
            QTest::addRow("%s: %s", qPrintable(b.name), c.tag)
                << b.name << c.start << c.steps << c.places;
}

void TestFindDialog::findNext()
{
    QFETCH(QString, backend);
    QFETCH(QString, start);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, places);
    makeWindow(backend);
    // The Id serves as the record number. That works because the rows are numbered from 1 without
    // gaps and shown in that order.
    m_f->resultSet()->setRecNo(start.section(u':', 0, 0).toInt());
    // Set before the opening, because the dialog preselects the current column in Find in. A case
    // without an "in" step searches the column of its start.
    m_f->grid()->setCurrentColumn(m_f->column(start.section(u':', 1)));
    open();

    QStringList reached;
    for (const QString &step : std::as_const(steps)) {
        act(step);
        // Catches "find", "ctrl find", "enter" and "ctrl enter". A "text" step must not end in one
        // of these words, or it would add a place too.
        if (step.endsWith(u"find") || step.endsWith(u"enter"))
            reached << where();
    }
    QCOMPARE(reached, places);
    // Neither a hit nor a miss closes the dialog.
    QVERIFY(m_dialog->isVisible());
}

void TestFindDialog::noHitLeavesTheViewAsItWas_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("steps");

    // No row contains 核电站. The three rows cover one column with the default direction All, and
    // every column downwards and upwards.
    for (const TestSupport::Backend &b : TestSupport::backends()) {
        QTest::addRow("%s: one column, All", qPrintable(b.name))
            << b.name << QStringList { "text 核电站", "in 法律、法规、技术标准名称", "find" };
        QTest::addRow("%s: every column, Down", qPrintable(b.name))
            << b.name << QStringList { "text 核电站", "in <All>", "search 1", "find" };
        QTest::addRow("%s: every column, Up", qPrintable(b.name))
            << b.name << QStringList { "text 核电站", "in <All>", "search 0", "find" };
    }
}

void TestFindDialog::noHitLeavesTheViewAsItWas()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, steps);
    makeWindow(backend, 40);
    DBGridEh *grid = m_f->grid();
    ResultSet *rs = m_f->resultSet();
    // Somewhere in the middle, not at the top of the lines, scrolled sideways.
    rs->setRecNo(30);
    grid->setTopPosition(20);
    // Going to the last column first scrolls the grid sideways. The column url then becomes
    // current with the view still scrolled, as the check below confirms.
    grid->setCurrentColumn(m_f->column(u"media"_qs));
    grid->setCurrentColumn(m_f->column(u"url"_qs));
    const int top = grid->topPosition();
    const int line = grid->currentLine();
    const int sideways = grid->view()->horizontalScrollBar()->value();
    // If one of these were 0, the comparisons at the end could not tell a restored view from one
    // reset to its start.
    QVERIFY(top > 0 && line > 0 && sideways > 0);
    // Set up before the dialog opens, so that a message box at any point from here on is noted.
    ModalWatch watch;
    open();
    // Taken with the dialog already open, so that both pictures show the grid in the same state,
    // without the keyboard focus.
    const QImage before = grid->cellArea()->grab().toImage();
    // The spies start after the opening, so they count only what the steps below cause.
    QSignalSpy moves(m_f->dataSource(), &DataSource::currentChanged);
    QSignalSpy rows(m_f->dataSource(), &DataSource::rowsChanged);

    for (const QString &step : std::as_const(steps))
        act(step);

    QCOMPARE(rs->recNo(), 30);
    QCOMPARE(grid->topPosition(), top);
    QCOMPARE(grid->currentLine(), line);
    QCOMPARE(grid->currentColumn(), m_f->column(u"url"_qs));
    QCOMPARE(grid->view()->horizontalScrollBar()->value(), sideways);
    // The vertical bar follows the record number, not the first visible line, so it stands at 30
    // as well.
    QCOMPARE(grid->verticalBar()->value(), 30);
    // The views heard of the walk once, when it was over; nothing was said.
    QVERIFY(moves.size() <= 1);
    // A search moves through the rows and must not report them as changed.
    QCOMPARE(rows.size(), 0);
    QCOMPARE(watch.boxes().size(), 0);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(grid->cellArea()->grab().toImage(), before);
}

void TestFindDialog::aHitFarAwayComesIntoView()
{
    makeWindow(u"sqlite"_qs, 40);
    DBGridEh *grid = m_f->grid();
    ResultSet *rs = m_f->resultSet();
    // The grid starts unscrolled, so the sideways scrolling checked at the end comes from the
    // searches.
    QCOMPARE(grid->view()->horizontalScrollBar()->value(), 0);
    open();
    QSignalSpy moves(m_f->dataSource(), &DataSource::currentChanged);
    act(u"text 条目 35"_qs);
    act(u"in <All>"_qs);
    act(u"find"_qs);
    // Filler 35 has the Id 35 + 8 = 43.
    QCOMPARE(where(), u"43:title"_qs);
    QCOMPARE(moves.size(), 1); // one move, not one for each entry passed
    QVERIFY(grid->currentLine() >= 0);
    // Positions and lines count from 0, record numbers from 1. For entry 43 the top position and
    // the line must add up to 42, or the highlighted line is not the current record.
    QCOMPARE(grid->topPosition() + grid->currentLine(), rs->recNo() - 1);

    // A hit in the last column scrolls it into view.
    act(u"text T 36"_qs);
    // The changed text makes the search start afresh, and <All> is still chosen from before. "T
    // 36" stands in the number of filler 36, which is entry 44.
    act(u"find"_qs);
    QCOMPARE(where(), u"44:publish_No"_qs);
    act(u"text 纸质版"_qs);
    act(u"search 0"_qs);
    // Index 0 is Up. From entry 44 the search passes the fillers, whose medium is 电子版, and stops
    // at entry 7.
    act(u"find"_qs);
    QCOMPARE(where(), u"7:media"_qs);
    const QHeaderView *titles = grid->titleRow();
    // The header asks for a logical index, which is the column's place in columns() and does not
    // change when the user moves columns.
    const int logical = grid->columns().indexOf(m_f->column(u"media"_qs));
    // A negative position would mean that the left edge is scrolled out. The next check does the
    // same for the right edge.
    QVERIFY(titles->sectionViewportPosition(logical) >= 0);
    QVERIFY(titles->sectionViewportPosition(logical) + titles->sectionSize(logical)
        <= grid->cellArea()->width());
    QVERIFY(grid->view()->horizontalScrollBar()->value() > 0);
}

void TestFindDialog::choicesStayFromOneOpeningToTheNext()
{
    makeWindow(u"postgresql"_qs);
    open();
    act(u"in 法律、法规、技术标准名称"_qs);
    act(u"text 安全"_qs);
    act(u"find"_qs);
    act(u"find"_qs);
    act(u"text 危险"_qs);
    act(u"find"_qs);
    act(u"find"_qs); // the same text once in the list
    act(u"match 2"_qs);
    act(u"search 1"_qs);
    act(u"case"_qs);
    act(u"format"_qs);
    // Esc goes to the dialog itself, as the focus may be on any of its controls after the steps.
    QTest::keyClick(m_dialog, Qt::Key_Escape);
    QVERIFY(!m_dialog->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(m_f->grid()->hasFocus(), 1000);
    QCOMPARE(where(), u"6:title"_qs); // closing moves nothing

    // Another column current, the columns in another order.
    m_f->grid()->setCurrentColumn(m_f->column(u"publisher"_qs));
    // Moves the sixth title to the front. This is the column 发布部门, so Find in must now begin with
    // it.
    m_f->grid()->titleRow()->moveSection(5, 0);
    open();
    // The grid keeps one dialog and shows it again, which is how the choices last.
    QCOMPARE(m_f->grid()->findDialog(), m_dialog.data());
    // The text box opens empty, while the texts searched for before stay in its list, each of them
    // once.
    QCOMPARE(control<QComboBox>("cbText")->currentText(), QString());
    QCOMPARE(itemsOf(control<QComboBox>("cbText")), (QStringList { "安全", "危险" }));
    QCOMPARE(control<QComboBox>("cbMatchinType")->currentIndex(), 2);
    QCOMPARE(control<QComboBox>("cbFindDirection")->currentIndex(), 1);
    QVERIFY(control<QCheckBox>("cbCharCase")->isChecked());
    QVERIFY(!control<QCheckBox>("cbUseFormat")->isChecked());
    const QStringList findIn = itemsOf(control<QComboBox>("cbFindIn"));
    QCOMPARE(findIn.first(), u"发布部门"_qs);
    QCOMPARE(findIn.last(), allColumns);
    // Twelve visible columns and <All>.
    QCOMPARE(findIn.size(), 13);
    QCOMPARE(control<QComboBox>("cbFindIn")->currentText(), u"发布部门"_qs);
    // Although the choices stay, the walk does not: the next find begins a new search.
    QVERIFY(m_dialog->isFreshSearch());

    // Close gives the keyboard back too.
    QTest::mouseClick(control("bCancel"), Qt::LeftButton);
    QVERIFY(!m_dialog->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(m_f->grid()->hasFocus(), 1000);
}

void TestFindDialog::keyboard()
{
    makeWindow(u"sqlite"_qs);
    open();
    auto *text = control<QComboBox>("cbText");
    act(u"text gb"_qs);
    // The labels' letters move the focus nowhere; the check boxes' toggle them.
    QTest::keyClick(m_dialog, Qt::Key_N, Qt::AltModifier);
    QTest::keyClick(m_dialog, Qt::Key_I, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), text);
    // A button's letter clicks it after a short look of being pressed.
    QTest::keyClick(m_dialog, Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(control<QCheckBox>("cbCharCase")->isChecked(), 1000);
    QTest::keyClick(m_dialog, Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!control<QCheckBox>("cbCharCase")->isChecked(), 1000);
    QTest::keyClick(m_dialog, Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!control<QCheckBox>("cbUseFormat")->isChecked(), 1000);
    // Both boxes end as they began. The search below needs Match Case off, so that "gb" finds
    // entries 3 and 4.
    QTest::keyClick(m_dialog, Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(control<QCheckBox>("cbUseFormat")->isChecked(), 1000);
    // Alt+F is Find next.
    act(u"in 发文号或标准编号、修订情况"_qs);
    QTest::keyClick(m_dialog, Qt::Key_F, Qt::AltModifier);
    // The letter's click is delayed like those of the check boxes, so the hit is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(where(), u"3:publish_No"_qs, 1000);
    // Enter on a closed list is Find next too.
    control("cbFindDirection")->setFocus();
    // Nothing about the search has changed, only the focus, so this find goes on from entry 3 to
    // entry 4.
    QTest::keyClick(control("cbFindDirection"), Qt::Key_Return);
    QCOMPARE(where(), u"4:publish_No"_qs);
    // Esc closes, the grid has the keyboard again.
    QTest::keyClick(control("cbFindDirection"), Qt::Key_Escape);
    QVERIFY(!m_dialog->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(m_f->grid()->hasFocus(), 1000);
}

// The test class is declared in this .cpp file, so its moc output has to be included here, after
// the declaration. Without it the Q_OBJECT members would be missing at link time.
TORVENNA_TEST_MAIN(TestFindDialog)
#include "tst_finddialog.moc"
