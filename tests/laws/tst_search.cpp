// The search row of the main window over real SQLite and PostgreSQL
// catalogues: which query each combination of boxes runs, what the window
// shows afterwards, and how a failed opening and a later recovery look.
#include "catchingapplication.h"
#include "laws/cataloguequery.h"
#include "laws/windowfont.h"
#include "testrows.h"
#include "windowfixture.h"

#include <QSignalSpy>

using QueryForm = CatalogueQuery::Form;
using State = ResultSet::State;

namespace {

// Ids of the start rows as the grid shows them, in the order expected when both boxes are empty.
// Tests also lean on the size: with nine rows stored, the next inserted entry gets Id 10.
const QStringList allIds { "1", "2", "3", "4", "5", "6", "7", "8", "9" };

// The ways a user can start a search. Data tables carry the value as an int, and search() casts it
// back before handing it to runSearch().
enum class Trigger { Button, EnterInName, EnterInNumber, SpaceOnButton, EnterOnButton };

} // namespace

// Each test builds its own window on a freshly filled catalogue, so no test sees rows, box texts
// or a connection left by another. Errors raised while the window handles an event are collected
// by CatchingApplication; a test that expects one must take it before it returns, because
// cleanup() fails on whatever is left.
class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void initTestCase_data();
    void init();
    void cleanup();

    void search_data();
    void search();
    void enterAgainRereadsTheTable();
    void changedEntryKeepsItsPlace_data();
    void changedEntryKeepsItsPlace();
    void searchDropsAPendingChange_data();
    void searchDropsAPendingChange();
    void backslashMatchesItself_data();
    void backslashMatchesItself();
    void failedOpeningAndRecovery_data();
    void failedOpeningAndRecovery();
    void serverRestartDuringAnEdit();
    void searchConnectsAfterAFailedStartUp();
    void busyCursorWhileSearching_data();
    void busyCursorWhileSearching();

private:
    void makeWindow(const QString &backendName);
    void runSearch(Trigger trigger);

    // Null between tests: makeWindow() or the test itself fills it, and cleanup() empties it.
    // Pointers taken from it, such as the result set or an editor, are valid only until then.
    std::unique_ptr<WindowFixture> m_f;
};

void TestSearch::initTestCase()
{
    WindowFont::installSubstitutes();
}

// This is the global data table of Qt Test: its rows repeat the test functions on top of their own
// tables. Tests read the column with QFETCH_GLOBAL, while those that define a backend column of
// their own read that one with QFETCH.
void TestSearch::initTestCase_data()
{
    TestSupport::addBackendColumn();
    TestSupport::addBackendRows();
}

// Runs before each data row too. Taking the errors empties the list, so a row starts clean even if
// the one before it stopped at a failed check.
void TestSearch::init()
{
    CatchingApplication::takeErrors();
}

// The window is destroyed before the errors are compared, so an error raised while it closes also
// fails the test. Qt Test calls this after a failed test as well, which keeps a broken window from
// living on into the next row.
void TestSearch::cleanup()
{
    m_f.reset();
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());
}

// The order matters: the window opens its table while it is created, so the catalogue and its rows
// must be there before create(). A test that needs a failing start can't use this helper, because
// it insists on an empty failure list.
void TestSearch::makeWindow(const QString &backendName)
{
    m_f = std::make_unique<WindowFixture>(TestSupport::backendNamed(backendName));
    TestSupport::recreateCatalogue(m_f->backend);
    TestSupport::exec(m_f->backend, TestRows::search());
    m_f->create();
    QCOMPARE(m_f->failures, QStringList());
}

// Starts a search with real mouse and key events. The count is taken on the button's clicked
// signal, so Enter in a box passes only if it ends in exactly one click of the button. Errors of
// the search are left for the caller to take.
void TestSearch::runSearch(Trigger trigger)
{
    // Every way runs exactly one search.
    const QSignalSpy searches(m_f->searchButton(), &QPushButton::clicked);
    switch (trigger) {
    case Trigger::Button:
        QTest::mouseClick(m_f->searchButton(), Qt::LeftButton);
        break;
    case Trigger::EnterInName:
        // keyClick sends the key straight to the box, focused or not. The focus is set as it would
        // be for a user, because callers check afterwards that the search left it there.
        m_f->nameBox()->setFocus();
        QTest::keyClick(m_f->nameBox(), Qt::Key_Return);
        break;
    case Trigger::EnterInNumber:
        m_f->numberBox()->setFocus();
        QTest::keyClick(m_f->numberBox(), Qt::Key_Return);
        break;
    case Trigger::SpaceOnButton:
    case Trigger::EnterOnButton:
        m_f->searchButton()->setFocus();
        QTest::keyClick(m_f->searchButton(),
            trigger == Trigger::SpaceOnButton ? Qt::Key_Space : Qt::Key_Return);
        break;
    }
    QCOMPARE(searches.count(), 1);
}

// Each row gives the box texts, the trigger, the query form that must be chosen and the ids in
// their expected order. The form follows from the texts alone: a name that isn't empty wins,
// whichever box received Enter.
void TestSearch::search_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("trigger");
    QTest::addColumn<int>("form");
    QTest::addColumn<QStringList>("ids");

    const int button = int(Trigger::Button);
    const int enterName = int(Trigger::EnterInName);
    const int enterNumber = int(Trigger::EnterInNumber);
    const int spaceOnButton = int(Trigger::SpaceOnButton);
    const int enterOnButton = int(Trigger::EnterOnButton);
    const int all = int(QueryForm::AllEntries);
    const int byTitle = int(QueryForm::TitleSearch);
    const int byNumber = int(QueryForm::NumberSearch);
    struct Case
    {
        const char *tag;
        QString name;
        QString number;
        int trigger;
        int form;
        QStringList ids;
    };
    // Blanks count as text and are not trimmed: one blank as the name runs a title search and
    // finds 5 to 8, two blanks find only 8. The wildcards % and _ keep their LIKE meaning, whereas
    // quotes are plain characters. An empty id list means the search succeeds and finds nothing.
    const QList<Case> cases {
        { "both empty: all entries in the database's order", {}, {}, button, all, allIds },
        { "both empty, Enter in the number box", {}, {}, enterNumber, all, allIds },
        { "name only", u"安全"_qs, {}, button, byTitle, { "1", "3" } },
        { "name only, Enter in the name box", u"防火"_qs, {}, enterName, byTitle, { "2" } },
        { "number only", {}, u"GB"_qs, button, byNumber, { "2", "4", "6" } },
        { "number only, Enter in the number box", {}, u"50016"_qs, enterNumber, byNumber,
            { "2", "6" } },
        { "both filled: the name wins", u"消防"_qs, u"GB"_qs, button, byTitle, { "9" } },
        { "Enter in the number box searches the name", u"安全"_qs, u"GB"_qs, enterNumber, byTitle,
            { "1", "3" } },
        { "Space on the focused button", u"安全"_qs, {}, spaceOnButton, byTitle, { "1", "3" } },
        { "Enter on the focused button", {}, u"GB"_qs, enterOnButton, byNumber, { "2", "4", "6" } },
        { "two blanks", u"  "_qs, {}, button, byTitle, { "8" } },
        { "one blank", u" "_qs, {}, enterName, byTitle, { "5", "6", "7", "8" } },
        { "blanks in the number box", {}, u" "_qs, enterNumber, byNumber, { "2", "4", "5", "6" } },
        { "no match", u"不存在的标准"_qs, {}, button, byTitle, {} },
        { "no match in the number box", {}, u"GB 99999"_qs, enterNumber, byNumber, {} },
        { "% matches any run", u"中华%安全"_qs, {}, button, byTitle, { "1" } },
        { "% alone matches every title", u"%"_qs, {}, enterName, byTitle, allIds },
        { "_ matches one character", u"snake_case"_qs, {}, button, byTitle, { "5", "6" } },
        { "_ in the number box", {}, u"GB 5_016"_qs, enterNumber, byNumber, { "2" } },
        { "_ does not match an empty run", u"防火_规范"_qs, {}, button, byTitle, {} },
        { "quote in the name", u"It's"_qs, {}, enterName, byTitle, { "7" } },
        { "quote alone", u"'"_qs, {}, button, byTitle, { "7" } },
        { "quote in the number", {}, u"Q'1"_qs, enterNumber, byNumber, { "7" } },
        { "SQL in the text is text", u"' OR '1'='1"_qs, {}, button, byTitle, {} },
    };
    for (const Case &c : cases)
        QTest::newRow(c.tag) << c.name << c.number << c.trigger << c.form << c.ids;
}

// Moves to the last record, fills the boxes, runs the search and then compares query, rows,
// current record, editors and focus with the data row. Leaving the first record beforehand
// matters: otherwise a search that kept the old position would pass unnoticed.
void TestSearch::search()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(int, trigger);
    QFETCH(int, form);
    QFETCH(QStringList, ids);

    makeWindow(backend);
    ResultSet *rs = m_f->resultSet();
    QCOMPARE(m_f->columnTexts(u"Id"_qs), allIds);
    // Whatever was current before, the first match is current afterwards.
    rs->last();
    WindowFixture::typeText(m_f->nameBox(), name);
    WindowFixture::typeText(m_f->numberBox(), number);
    QCOMPARE(m_f->nameBox()->text(), name);
    QCOMPARE(m_f->numberBox()->text(), number);
    QCOMPARE(m_f->columnTexts(u"Id"_qs), allIds); // typing alone searches nothing

    runSearch(Trigger(trigger));

    // Checked first, so that a failed search reports its error text and not merely a closed result
    // set in the next check.
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());
    QVERIFY(rs->isActive());
    QCOMPARE(rs->state(), State::Browse);
    // Builds the query the window should have run, with the text of the box that decides. For name
    // 安全, number GB and the title form that is 安全; for the all-entries form it is empty. Comparing
    // SQL and parameters shows which form was chosen, even where two forms would find the same
    // rows.
    const CatalogueQuery expected { QueryForm(form),
        form == int(QueryForm::NumberSearch)      ? number
            : form == int(QueryForm::TitleSearch) ? name
                                                  : QString() };
    QCOMPARE(rs->sqlText(), expected.sqlText());
    QCOMPARE(rs->parameters(), expected.parameters());
    QCOMPARE(rs->updateTable(), CatalogueQuery::tableName());
    QCOMPARE(m_f->columnTexts(u"Id"_qs), ids);
    QCOMPARE(rs->recordCount(), ids.size());
    QCOMPARE(rs->isEmpty(), ids.isEmpty());
    QCOMPARE(rs->recNo(), ids.isEmpty() ? -1 : 1);
    if (ids.isEmpty()) {
        // Open and empty: no entry in the grid, an empty panel.
        QCOMPARE(m_f->grid()->visibleRowCount(), 0);
        for (const char *editor : { "DBEdit1", "DBEdit2", "DBEdit3" })
            QCOMPARE(m_f->edit(editor)->text(), QString());
    } else {
        QCOMPARE(m_f->grid()->currentLine(), 0);
        QCOMPARE(m_f->edit("DBEdit1")->text(), m_f->columnTexts(u"title"_qs).first());
    }

    // The boxes keep their text; Enter leaves the focus where it was.
    QCOMPARE(m_f->nameBox()->text(), name);
    QCOMPARE(m_f->numberBox()->text(), number);
    // A mouse click moves the focus to the button, so the three button triggers share one
    // expectation.
    QWidget *focus = QApplication::focusWidget();
    switch (Trigger(trigger)) {
    case Trigger::Button:
    case Trigger::SpaceOnButton:
    case Trigger::EnterOnButton:
        QCOMPARE(focus, m_f->searchButton());
        break;
    case Trigger::EnterInName:
        QCOMPARE(focus, m_f->nameBox());
        break;
    case Trigger::EnterInNumber:
        QCOMPARE(focus, m_f->numberBox());
        break;
    }
}

// The second Enter comes with the same text in the box, so a search skipped because nothing was
// typed would fail here. Both changes are made outside the window, directly in the database.
void TestSearch::enterAgainRereadsTheTable()
{
    QFETCH_GLOBAL(QString, backend);
    makeWindow(backend);
    WindowFixture::typeText(m_f->nameBox(), u"安全"_qs);
    runSearch(Trigger::EnterInName);
    QCOMPARE(m_f->columnTexts(u"Id"_qs), (QStringList { "1", "3" }));

    // Another user adds one entry and renames another.
    TestSupport::exec(
        m_f->backend, u"INSERT INTO law_regulations (title) VALUES ('安全评价通则')"_qs);
    TestSupport::exec(
        m_f->backend, u"UPDATE law_regulations SET title = '危险化学品管理条例' WHERE Id = 3"_qs);
    // Nothing is seen until the table is read again.
    QCOMPARE(m_f->columnTexts(u"Id"_qs), (QStringList { "1", "3" }));
    // Entry 3 still shows its old title, so the rows on display are the ones read by the first
    // search.
    QCOMPARE(m_f->columnTexts(u"title"_qs).last(), u"危险化学品安全管理条例"_qs);

    runSearch(Trigger::EnterInName);
    // Entry 3 is gone because its new title no longer contains 安全. The added entry does contain it
    // and follows the nine start rows as Id 10.
    QCOMPARE(m_f->columnTexts(u"Id"_qs), (QStringList { "1", "10" }));
    QCOMPARE(m_f->columnTexts(u"title"_qs).last(), u"安全评价通则"_qs);
    QCOMPARE(m_f->nameBox()->text(), u"安全"_qs);
}

// Each row must expect at least two ids, because the test changes the entries at positions 0 and 1
// of the result.
void TestSearch::changedEntryKeepsItsPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("all entries") << QString() << QString() << allIds;
    QTest::newRow("title search") << u"安全"_qs << QString() << QStringList { "1", "3" };
    QTest::newRow("number search") << QString() << u"GB"_qs << QStringList { "2", "4", "6" };
}

// PostgreSQL stores a changed row anew, at the end of the table's storage.
void TestSearch::changedEntryKeepsItsPlace()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QStringList, ids);

    makeWindow(backend);
    WindowFixture::typeText(m_f->nameBox(), name);
    WindowFixture::typeText(m_f->numberBox(), number);
    runSearch(Trigger::Button);
    QCOMPARE(m_f->columnTexts(u"Id"_qs), ids);

    // Another user changes the first and the second entry of the result.
    for (const QString &id : { ids.at(0), ids.at(1) })
        TestSupport::exec(
            m_f->backend, u"UPDATE law_regulations SET media = '电子版' WHERE Id = "_qs + id);
    runSearch(Trigger::Button);
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());
    // Rows returned in storage order could arrive differently: after entries 2 and 4 of the result
    // 2, 4, 6 are changed, PostgreSQL might deliver 6, 2, 4. The new media text checked next shows
    // that the table really was read again.
    QCOMPARE(m_f->columnTexts(u"Id"_qs), ids);
    QCOMPARE(m_f->columnTexts(u"media"_qs).first(), u"电子版"_qs);
}

// Two independent switches: whether the pending record is an edited or a new one, and whether it
// comes about through the window's edit mode or by unlocking the editor and calling the result set
// directly.
void TestSearch::searchDropsAPendingChange_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<bool>("asTheUser"); // edit mode, typing and the navigator
    QTest::newRow("editing") << false << false;
    QTest::newRow("inserting") << true << false;
    QTest::newRow("edit mode: editing") << false << true;
    QTest::newRow("edit mode: inserting with the navigator") << true << true;
}

// Leaves a typed but unposted change in the record, then searches with both boxes empty. The
// change must vanish from the window and must not have reached the table, whether it was an edit
// or an insert.
void TestSearch::searchDropsAPendingChange()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(bool, inserting);
    QFETCH(bool, asTheUser);
    makeWindow(backend);
    ResultSet *rs = m_f->resultSet();
    DBEdit *title = m_f->edit("DBEdit1");
    // Taken before anything is typed, so the comparison at the end covers the stored rows as a
    // whole and not only the title of entry 1.
    const QList<QStringList> rows = m_f->storedRows();
    if (asTheUser) {
        m_f->settings().setUnlockPassword(unlockPassword);
        m_f->unlock();
        m_f->perform(u"DBEdit1"_qs, { u"click"_qs });
        if (inserting)
            m_f->perform(u"DBEdit1"_qs, { u"nav:Insert"_qs });
        m_f->perform(u"DBEdit1"_qs, { u"key:End"_qs, u"type:（未保存）"_qs });
    } else {
        m_f->unlockEditor("DBEdit1");
        // Focus first: the grid drops an untouched new record when it loses the focus.
        title->setFocus();
        if (inserting)
            rs->insert();
        // Moves the cursor to the end without selecting, so that the typed text is appended to the
        // title and doesn't replace it.
        title->end(false);
        WindowFixture::typeText(title, u"（修订）"_qs);
    }
    // Makes sure a change is really pending. Without this check the test would also pass if the
    // typing had never reached the record.
    QCOMPARE(rs->state(), inserting ? State::Insert : State::Edit);

    // The press takes the focus first: the editor writes its text into the
    // record, and the search then drops the record.
    QTest::mouseClick(m_f->searchButton(), Qt::LeftButton);

    QCOMPARE(CatchingApplication::takeErrors(), QStringList());
    QCOMPARE(rs->state(), State::Browse);
    QCOMPARE(m_f->columnTexts(u"Id"_qs), allIds);
    QCOMPARE(title->text(), u"中华人民共和国安全生产法"_qs);
    // Asks the database and not the window: a count of 9 rules out a posted insert, and the
    // unchanged title of entry 1 below rules out a posted edit.
    QCOMPARE(TestSupport::query(m_f->backend, u"SELECT count(*) FROM law_regulations"_qs),
        (QList<QStringList> { { "9" } }));
    QCOMPARE(TestSupport::query(m_f->backend, u"SELECT title FROM law_regulations WHERE Id = 1"_qs),
        (QList<QStringList> { { u"中华人民共和国安全生产法"_qs } }));
    QCOMPARE(rs->recordCount(), int(allIds.size()));
    QCOMPARE(m_f->storedRows(), rows);
}

// The doubled backslashes are C++ escapes, so the box receives single ones. GB\_ finds entry 10
// because the backslash stands for itself and _ matches the T; as an escape it would ask for a
// literal underscore. Two in a row find nothing, since the inserted rows have no adjacent
// backslashes.
void TestSearch::backslashMatchesItself_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("ids");
    struct Case
    {
        const char *tag;
        QString name;
        QString number;
        QStringList ids;
    };
    // Rows 10 to 12 of backslashRows.
    const QList<Case> cases {
        { "in the name", u"GB\\T"_qs, {}, { "10" } },
        { "in a path", u"C:\\docs"_qs, {}, { "12" } },
        { "in the number", {}, u"GB\\T"_qs, { "10" } },
        { "alone", u"\\"_qs, {}, { "10", "12" } },
        { "two in a row", u"\\\\"_qs, {}, {} },
        { "before _, which stays a wildcard", u"GB\\_"_qs, {}, { "10" } },
        { "before %, which stays a wildcard", u"\\%规范"_qs, {}, { "10" } },
    };
    for (const TestSupport::Backend &b : TestSupport::backends())
        for (const Case &c : cases)
            QTest::addRow("%s: %s", qPrintable(b.name), c.tag)
                << b.name << c.name << c.number << c.ids;
}

// PostgreSQL's LIKE would take a backslash as an escape; SQLite's as itself.
// Both match it as itself.
void TestSearch::backslashMatchesItself()
{
    QFETCH(QString, backend);
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QStringList, ids);
    makeWindow(backend);
    // These become entries 10, 11 and 12 after the nine start rows. Entry 11 differs from 10 only
    // in lacking the backslash, so it turns up if the backslash is dropped from the search text.
    TestSupport::exec(m_f->backend,
        u"INSERT INTO law_regulations (title, publish_No) VALUES "
        "('GB\\T 50016 规范', 'GB\\T 50016'), ('GBT 50016 条文', 'GBT 50016'), "
        "('C:\\docs\\a.pdf 文件', 'C:\\docs')"_qs);
    WindowFixture::typeText(m_f->nameBox(), name);
    WindowFixture::typeText(m_f->numberBox(), number);
    // Enter goes to the box that was filled. In the number cases the name box stays empty, since
    // any text in it would win.
    runSearch(name.isEmpty() ? Trigger::EnterInNumber : Trigger::EnterInName);
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());
    QCOMPARE(m_f->columnTexts(u"Id"_qs), ids);
}

// Each case gives the SQL that breaks the search, the SQL that undoes it, and a part of the
// expected message, which differs between the databases. Renaming keeps the rows, so renaming back
// restores the same result. The broken connection has no repair SQL; its statement spares only the
// session that runs it.
void TestSearch::failedOpeningAndRecovery_data()
{
    QTest::addColumn<QString>("driver"); // the backend whose run the case belongs to
    QTest::addColumn<QString>("breakSql");
    QTest::addColumn<QString>("repairSql");
    QTest::addColumn<QString>("message");

    const QString rename = u"ALTER TABLE law_regulations RENAME TO law_regulations_away"_qs;
    const QString back = u"ALTER TABLE law_regulations_away RENAME TO law_regulations"_qs;
    QTest::newRow("sqlite: table renamed")
        << u"sqlite"_qs << rename << back << u"no such table: law_regulations"_qs;
    QTest::newRow("postgresql: table renamed")
        << u"postgresql"_qs << rename << back << u"relation \"law_regulations\" does not exist"_qs;
    // The server ends the window's session: the next search connects again.
    QTest::newRow("postgresql: connection broken")
        << u"postgresql"_qs
        << u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
           "WHERE datname = current_database() AND pid <> pg_backend_pid()"_qs
        << QString() << u"terminating connection due to administrator command"_qs;
}

// The catalogue is broken only after the window has opened, so the search itself is the first to
// meet the failure. It must report one error, close the result set, and keep the texts and the
// focus.
void TestSearch::failedOpeningAndRecovery()
{
    QFETCH(QString, driver);
    TORVENNA_ONLY_ON(driver);
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QString, breakSql);
    QFETCH(QString, repairSql);
    QFETCH(QString, message);
    makeWindow(backend);
    ResultSet *rs = m_f->resultSet();
    WindowFixture::typeText(m_f->nameBox(), u"安全"_qs);
    WindowFixture::typeText(m_f->numberBox(), u"GB"_qs);
    TestSupport::exec(m_f->backend, breakSql);

    runSearch(Trigger::EnterInName);

    const QStringList errors = CatchingApplication::takeErrors();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(message), qPrintable(errors.first()));
    // After a failed opening the result set is closed and not merely empty: it has no fields, in
    // contrast to a search without matches, which stays active.
    QVERIFY(!rs->isActive());
    QCOMPARE(rs->fieldCount(), 0);
    QCOMPARE(m_f->grid()->visibleRowCount(), 0);
    QCOMPARE(m_f->edit("DBEdit1")->text(), QString());
    QCOMPARE(m_f->nameBox()->text(), u"安全"_qs);
    QCOMPARE(m_f->numberBox()->text(), u"GB"_qs);
    QCOMPARE(QApplication::focusWidget(), m_f->nameBox());

    // The next search starts from the beginning.
    if (!repairSql.isEmpty())
        TestSupport::exec(m_f->backend, repairSql);
    // Enter in the number box, yet the name still decides: with 安全 and GB in the boxes the result
    // is 1 and 3.
    runSearch(Trigger::EnterInNumber);
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());
    QVERIFY(rs->isActive());
    QCOMPARE(m_f->columnTexts(u"Id"_qs), (QStringList { "1", "3" }));
    QCOMPARE(m_f->edit("DBEdit1")->text(), u"中华人民共和国安全生产法"_qs);
}

// The server restarts while an entry is being edited: the post that finds
// the connection gone says so and keeps the entry; the next post and every
// later search connect again.
void TestSearch::serverRestartDuringAnEdit()
{
    // Keeps the test to PostgreSQL, as it needs a server that can be restarted.
    TORVENNA_ONLY_ON(u"postgresql"_qs);
    makeWindow(u"postgresql"_qs);
    ResultSet *rs = m_f->resultSet();
    auto *connection = m_f->child<DatabaseConnection>("ADOConnection1");
    m_f->unlockEditor("DBEdit1");
    DBEdit *title = m_f->edit("DBEdit1");
    title->setFocus();
    title->end(false);
    WindowFixture::typeText(title, u"（修订）"_qs);
    // The stored title with the typed text appended. It is compared with the editor after the
    // failed post and with the table after the successful one.
    const QString typed = u"中华人民共和国安全生产法（修订）"_qs;
    QCOMPARE(rs->state(), State::Edit);
    TestSupport::restartPostgresServer();

    // Another row: the move posts first.
    m_f->clickCell(1, u"title"_qs);
    QStringList errors = CatchingApplication::takeErrors();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(u"The connection has been lost"), qPrintable(errors.first()));
    QVERIFY(!connection->isConnected());
    // The failed post also cancels the move: the record stays in edit state, record 1 stays
    // current and the typed text is still in the editor, so nothing has to be typed again.
    QCOMPARE(rs->state(), State::Edit);
    QCOMPARE(rs->recNo(), 1);
    QCOMPARE(title->text(), typed);

    m_f->clickCell(1, u"title"_qs);
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());
    QVERIFY(connection->isConnected());
    QCOMPARE(rs->state(), State::Browse);
    QCOMPARE(rs->recNo(), 2);
    QCOMPARE(TestSupport::query(m_f->backend, u"SELECT title FROM law_regulations WHERE Id = 1"_qs),
        QList<QStringList> { { typed } });

    // Restarted while browsing: the search that finds out says so, the next one works.
    TestSupport::restartPostgresServer();
    WindowFixture::typeText(m_f->nameBox(), u"安全"_qs);
    runSearch(Trigger::EnterInName);
    errors = CatchingApplication::takeErrors();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(u"The connection has been lost"), qPrintable(errors.first()));
    QVERIFY(!rs->isActive());
    runSearch(Trigger::EnterInName);
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());
    QVERIFY(rs->isActive());
    QStringList found = m_f->columnTexts(u"title"_qs);
    found.sort(); // the changed row may come back last
    // After sorting, the edited title comes first because 中 (U+4E2D) precedes 危 (U+5371), so the
    // comparison doesn't depend on the order the server returns.
    QCOMPARE(found, (QStringList { typed, u"危险化学品安全管理条例"_qs }));
}

// The settings are read at every connect, so correcting them is enough. (A
// data source registered in odbc.ini after the failure is seen only once
// unixODBC's cache of ini lookups has expired, about 20 s later.)
void TestSearch::searchConnectsAfterAFailedStartUp()
{
    QFETCH_GLOBAL(QString, backend);
    m_f = std::make_unique<WindowFixture>(TestSupport::backendNamed(backend));
    TestSupport::recreateCatalogue(m_f->backend);
    TestSupport::exec(m_f->backend, TestRows::search());
    TestSupport::Backend broken = m_f->backend;
    // Only this copy gets the missing data source. m_f->backend keeps the working one, which the
    // test needs later to correct the settings.
    broken.dsn = TestSupport::missingSqliteDsn();
    m_f->useSettingsOf(broken);

    m_f->create();
    // The connect and the first opening fail with the same message.
    QCOMPARE(m_f->failures.size(), 2);
    QVERIFY(!m_f->failures.first().isEmpty());
    QCOMPARE(m_f->failures.last(), m_f->failures.first());
    auto *connection = m_f->child<DatabaseConnection>("ADOConnection1");
    ResultSet *rs = m_f->resultSet();
    QVERIFY(!connection->isConnected());
    QVERIFY(!rs->isActive());
    QCOMPARE(m_f->grid()->visibleRowCount(), 0);

    // Still failing: every search tries again.
    runSearch(Trigger::Button);
    // One error per search, not the two of the start: the text equals the start-up message, so the
    // search stops at the failed connect.
    QCOMPARE(CatchingApplication::takeErrors(), QStringList { m_f->failures.first() });
    QVERIFY(!rs->isActive());

    // Only the settings change; the window and its connection object stay the same. The next
    // search must connect by itself and show the full list.
    m_f->useSettingsOf(m_f->backend);
    runSearch(Trigger::Button);
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());
    QVERIFY(connection->isConnected());
    QCOMPARE(m_f->columnTexts(u"Id"_qs), allIds);
    QCOMPARE(m_f->edit("DBEdit1")->text(), u"中华人民共和国安全生产法"_qs);
    // And the searches after it.
    WindowFixture::typeText(m_f->numberBox(), u"GB"_qs);
    runSearch(Trigger::EnterInNumber);
    QCOMPARE(m_f->columnTexts(u"Id"_qs), (QStringList { "2", "4", "6" }));
}

// The rows are built per backend with the backend in their names, one with a search that succeeds
// and one with a search that fails.
void TestSearch::busyCursorWhileSearching_data()
{
    TestSupport::addBackendColumn();
    QTest::addColumn<bool>("fails");
    for (const TestSupport::Backend &b : TestSupport::backends()) {
        QTest::addRow("%s: a search", qPrintable(b.name)) << b.name << false;
        QTest::addRow("%s: a failing search", qPrintable(b.name)) << b.name << true;
    }
}

void TestSearch::busyCursorWhileSearching()
{
    QFETCH(QString, backend);
    QFETCH(bool, fails);
    makeWindow(backend);
    ResultSet *rs = m_f->resultSet();
    if (fails)
        TestSupport::exec(
            m_f->backend, u"ALTER TABLE law_regulations RENAME TO law_regulations_away"_qs);
    // overrideCursor() returns null while no override is set, so the pointer is tested before its
    // shape is read.
    auto busy = [] {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        return cursor && cursor->shape() == Qt::WaitCursor;
    };
    // Closing, reading and opening all happen while the search runs.
    QList<bool> busyWhileWaiting;
    // Serves as the context of both connections. It is declared after the list and so destroyed
    // before it, which cuts the connections while the list still exists. The result set outlives
    // this function, and a signal during the window's teardown would otherwise write to a list
    // that is gone.
    QObject listening;
    connect(rs, &ResultSet::stateChanged, &listening, [&] { busyWhileWaiting << busy(); });
    connect(rs, &ResultSet::readingProgress, &listening, [&] { busyWhileWaiting << busy(); });
    QVERIFY(!busy());

    runSearch(Trigger::Button);

    QCOMPARE(CatchingApplication::takeErrors().size(), fails ? 1 : 0);
    // A successful search notifies three times, for closing, reading and opening. With the table
    // renamed only one notification comes before the error. The exact count also keeps the next
    // check from passing on an empty list.
    QCOMPARE(busyWhileWaiting.size(), fails ? 1 : 3);
    QVERIFY(!busyWhileWaiting.contains(false));
    QVERIFY(!busy()); // also after a failure
    if (fails)
        TestSupport::exec(
            m_f->backend, u"ALTER TABLE law_regulations_away RENAME TO law_regulations"_qs);
}

TORVENNA_TEST_MAIN(TestSearch)
#include "tst_search.moc"
