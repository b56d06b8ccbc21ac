/*
 * Drives a database navigator bar with mouse events and reads the outcome from three sides: which
 * buttons are enabled, what the result set reports and what the database stores. A harness joins a
 * fixture catalogue, a window and a navigator through one data source, and turns the failures a
 * click raises into text that a test can compare. Tests that fetch the global backend column run
 * once for each database backend. Several are table-driven, with short strings of letters replayed
 * as user actions before the final state is compared. The result set starts closed, so a test has
 * to open it before it can browse or edit.
 */
#include "catalogue.h"
#include "catchingapplication.h"
#include "data/dataerror.h"
#include "data/field.h"
#include "dbwidgets/dbnavigator.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using B = DBNavigator::Button;
using State = ResultSet::State;

namespace {

// The order counts twice: buttonsAndPictures() expects the button at index i to sit at x = 40 * i,
// and Harness::enabled() lists names in this order, so expected strings such as "First Prior Next"
// depend on it.
const QList<B> allButtons
    = { B::First, B::Prior, B::Next, B::Last, B::Insert, B::Delete, B::Edit, B::Post, B::Cancel };

// The navigator on a window over the fixture's catalogue. Delete confirmations
// are answered with `answer` unless a test asks for the real box.
struct Harness
{
    // With fill the table starts with five entries, Ids 1 to 5; without it the table starts empty.
    // The result set is left closed, which lets a test change the database or check the closed
    // state first.
    explicit Harness(const QString &backend, bool fill = true)
        : c(backend, fill)
    {
        // The screen's corner, so that confirmationBox() can tell a box centred on the screen from
        // one centred on this window. The height leaves room below the bar for the line edit of
        // editorKeepsTheFocus().
        window.setGeometry(0, 0, 400, 100);
        nav = new DBNavigator(&window);
        nav->setGeometry(0, 0, 360, 41);
        nav->setDataSource(&c.source);
        // Replaces the modal box, which would otherwise block the click until somebody answered
        // it. The lambda keeps a pointer to this harness, so the harness has to stay at one
        // address for as long as the navigator may ask.
        nav->setDeleteConfirmation([this] {
            ++asked;
            return answer;
        });
        window.show();
        // A window that is not exposed gives a warning and no failure here; the test goes on and
        // its own checks decide.
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
    }

    QAbstractButton *button(B which) const { return nav->button(which); }

    // A click as the user makes it; returns the failures it raised.
    QString click(B which)
    {
        // The errors are taken directly after the click, so the text belongs to this click alone
        // as long as earlier errors were taken too. An empty string means that nothing failed;
        // several failures are joined with line breaks.
        QTest::mouseClick(button(which), Qt::LeftButton);
        return CatchingApplication::takeErrors().join(u'\n');
    }

    QStringList enabled() const
    {
        // Built in the order of allButtons, so a test can join the names with spaces and compare
        // one string, for example "Insert Edit" for an empty result set.
        QStringList names;
        for (B b : allButtons)
            if (button(b)->isEnabled())
                names << DBNavigator::buttonName(b);
        return names;
    }

    Field *field(const char *name) const { return c.query->fieldByName(QLatin1String(name)); }
    // The Id of the record in memory, with -1 standing for an empty result set, where there is no
    // record to read a field from.
    int currentId() const { return c.query->isEmpty() ? -1 : field("Id")->asInteger(); }
    QStringList storedIds() const
    {
        // Asks the database and not the result set, so it shows what has really been written. The
        // ORDER BY makes the joined list, such as "1 3 4 5", comparable as text.
        return c.column(QStringLiteral("SELECT Id FROM law_regulations ORDER BY Id"));
    }

    // Declared before the window, hence destroyed after it: the navigator goes with its parent
    // window while the data source it uses still exists. Swapping the two members would reverse
    // that.
    Catalogue c;
    QWidget window;
    DBNavigator *nav = nullptr;
    bool answer = true;
    // Counts the confirmations asked for, so a test can show that Delete asked exactly once or
    // that nothing asked at all.
    int asked = 0;
};

// A database rule that refuses the title "refuse" on insert and update.
void addRefusal(const TestSupport::Backend &backend)
{
    // PostgreSQL takes the rule as one table constraint that covers both inserts and updates.
    // Adding it also checks the rows already there, so it would fail if an entry were already
    // titled "refuse".
    if (backend.isPostgres) {
        TestSupport::exec(backend,
            QStringLiteral("ALTER TABLE law_regulations ADD CONSTRAINT no_refuse "
                           "CHECK (title <> 'refuse')"));
        return;
    }
    // A SQLite trigger handles a single kind of event, so two are made. The one arg() call fills
    // both places marked %1: "UPDATE" gives "no_refuse_UPDATE BEFORE UPDATE". RAISE(ABORT) undoes
    // the statement and carries the message that refusalText() looks for.
    for (const char *event : { "UPDATE", "INSERT" })
        TestSupport::exec(backend,
            QStringLiteral("CREATE TRIGGER no_refuse_%1 BEFORE %1 ON law_regulations "
                           "WHEN NEW.title = 'refuse' BEGIN SELECT RAISE(ABORT, "
                           "'refused title'); END")
                .arg(QLatin1String(event)));
}

// The part of the failure message to search for: PostgreSQL names the violated constraint, SQLite
// passes on the text given to RAISE. Both must match what addRefusal() sets up, so change the two
// functions together.
QString refusalText(const TestSupport::Backend &backend)
{
    return backend.isPostgres ? QStringLiteral("no_refuse") : QStringLiteral("refused title");
}

// An editor of the panel as the result set sees it: it writes its text into
// the title when the record is updated.
class TitleEditor : public RecordUpdater
{
public:
    // Registers itself with the source and keeps references to both arguments, so the source and
    // the line edit must outlive this object. The destructor takes the registration back.
    TitleEditor(DataSource &source, QLineEdit &edit)
        : m_source(source)
        , m_edit(edit)
    {
        m_source.addRecordUpdater(this);
    }
    ~TitleEditor() override { m_source.removeRecordUpdater(this); }

    void updateRecord() override
    {
        // The modified flag keeps an untouched editor from writing its text over the field. Typing
        // sets the flag; it is cleared below so that a second update without new typing writes
        // nothing.
        if (m_edit.isModified())
            m_source.resultSet()->fieldByName(QStringLiteral("title"))->setText(m_edit.text());
        m_edit.setModified(false);
    }

private:
    DataSource &m_source;
    QLineEdit &m_edit;
};

} // namespace

// Qt Test runs the private slots in the order declared here and pairs a test with the slot of the
// same name ending in _data, which supplies its rows. A new test therefore needs its slot in this
// list to be run.
class TestDBNavigator : public QObject
{
    Q_OBJECT

private slots:
    // The default locale holds for the whole process, so it is set once before the tests. It fits
    // the dates they type, such as 2011/3/2 in insertTypePostAddsRow().
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("zh_CN"))); }
    void initTestCase_data();
    // Runs after each test row, including one that ended early at a failed check, so leftover
    // errors are not counted against the next row.
    void cleanup() { CatchingApplication::takeErrors(); }

    void buttonsAndPictures();
    void enablingTable_data();
    void enablingTable();
    void insertTypePostAddsRow();
    void nextPostsOnlyAChange();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void deletingTheOnlyEntry();
    void confirmationBox_data();
    void confirmationBox();
    void refusedPostKeepsValues();
    void actsOnReleaseOverTheButton_data();
    void actsOnReleaseOverTheButton();
    void heldButtonRepeats_data();
    void heldButtonRepeats();
    void heldNextStopsAtTheEnd();
    void heldNextStopsAtAFailure();
    void editorKeepsTheFocus();
    void followsTheDataSourceItIsGiven();
};

void TestDBNavigator::initTestCase_data()
{
    // Global data: the tests are repeated for each row added here, and read the row's value with
    // QFETCH_GLOBAL. The column has to exist before rows are added to it.
    TestSupport::addBackendColumn();
    TestSupport::addBackendRows();
}

void TestDBNavigator::buttonsAndPictures()
{
    TORVENNA_ONLY_ON(u"sqlite"_qs);
    QWidget window;
    auto *nav = new DBNavigator(&window);
    nav->setGeometry(0, 0, 360, 41);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(nav->focusPolicy(), Qt::NoFocus);

    const QPalette palette = QGuiApplication::palette();
    // Compares colours by the sum of the differences in red, green and blue, so small rounding in
    // drawing is tolerated: (160, 160, 160) and (163, 164, 165) differ by 12 and still match.
    // Alpha is left out and has to be tested separately.
    auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue())
            <= 12;
    };
    QList<QImage> pictures;
    for (int i = 0; i < allButtons.size(); ++i) {
        const B which = allButtons[i];
        QAbstractButton *b = nav->button(which);
        const QString name = DBNavigator::buttonName(which);
        // Nine buttons of 40 pixels fill the 360 pixel width exactly, so no pixels are left over
        // to be shared out between them.
        QCOMPARE(b->geometry(), QRect(40 * i, 0, 40, 41));
        QCOMPARE(b->accessibleName(), name);
        QVERIFY(b->text().isEmpty());
        QVERIFY(b->toolTip().isEmpty());
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        // Without a data source nothing can be done.
        QVERIFY2(!b->isEnabled(), qPrintable(name));
        // Just the two stepping buttons repeat while held. The delay and interval checked here are
        // the figures that heldButtonRepeats() builds its time limits on.
        const bool repeats = which == B::Prior || which == B::Next;
        QCOMPARE(b->autoRepeat(), repeats);
        if (repeats) {
            QCOMPARE(b->autoRepeatDelay(), 400);
            QCOMPARE(b->autoRepeatInterval(), 100);
        }

        // Black when enabled; grey with a light emboss, and no black, when disabled.
        const QImage normal = b->icon()
                                  .pixmap(b->iconSize(), 1.0, QIcon::Normal)
                                  .toImage()
                                  .convertToFormat(QImage::Format_ARGB32);
        const QImage disabled = b->icon()
                                    .pixmap(b->iconSize(), 1.0, QIcon::Disabled)
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
        int inked = 0, dark = 0, light = 0, black = 0;
        for (int y = 0; y < normal.height(); ++y)
            for (int x = 0; x < normal.width(); ++x) {
                const QColor n = normal.pixelColor(x, y);
                if (n.alpha() > 0) {
                    // Partly transparent pixels at smoothed edges must be pure black as well, but
                    // the count of inked pixels takes in the fully opaque ones alone.
                    QVERIFY2(n.red() == 0 && n.green() == 0 && n.blue() == 0, qPrintable(name));
                    if (n.alpha() == 255)
                        ++inked;
                }
                const QColor d = disabled.pixelColor(x, y);
                if (d.alpha() > 0) {
                    // The comparisons yield 0 or 1 and are added up as counts. One pixel may count
                    // under more than one heading if the palette's colours lie close together.
                    dark += d.alpha() == 255 && near(d, palette.color(QPalette::Dark));
                    light += near(d, palette.color(QPalette::Light));
                    black += near(d, Qt::black);
                }
            }
        QVERIFY2(inked >= 10, qPrintable(name));
        // The minimum counts prove that something was drawn in each colour without fixing the
        // exact shape, so a picture can be redrawn without touching the test.
        QVERIFY2(dark >= 10 && light >= 3 && black == 0, qPrintable(name));
        // Compares with the pictures collected from the earlier buttons, so two buttons sharing
        // one picture are caught at the second of them.
        QVERIFY2(!pictures.contains(normal), qPrintable(name));
        pictures << normal;
    }
}

void TestDBNavigator::enablingTable_data()
{
    QTest::addColumn<bool>("fill");
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<int>("recNo");

    // Ops: o open, x close, N a step by another view; clicks on f First, p Prior,
    // n Next, l Last, i Insert, e Edit, s Post, c Cancel; t types a title.
    const char *browse = "First Prior Next Last Insert Delete Edit";
    const char *atFirst = "Next Last Insert Delete Edit";
    const char *atEnd = "First Prior Insert Delete Edit";
    const char *editing = "First Prior Next Last Insert Delete Post Cancel";
    // The last figure is the expected recNo(), counted from 1, or -1 when closed, empty or
    // inserting. The end is found by trying to step past it: from entry 1, "nnnn" reaches entry 5
    // with Next and Last still enabled, and the fifth "n" stays on 5 but disables them. Prior
    // works the same way at the beginning.
    const QList<std::tuple<const char *, bool, const char *, const char *, int>> cases = {
        { "closed", true, "", "", -1 },
        { "open", true, "o", atFirst, 1 },
        { "next", true, "on", browse, 2 },
        { "last", true, "ol", atEnd, 5 },
        { "next onto the last", true, "onnnn", browse, 5 },
        { "next past the last", true, "onnnnn", atEnd, 5 },
        { "prior onto the first", true, "onp", browse, 1 },
        { "prior past the first", true, "onpp", atFirst, 1 },
        { "first", true, "olf", atFirst, 1 },
        { "steps of another view", true, "oNNNN", browse, 5 },
        { "step of another view past the last", true, "oNNNNN", atEnd, 5 },
        { "editing", true, "one", editing, 2 },
        { "editing the first", true, "oe", "Next Last Insert Delete Post Cancel", 1 },
        { "editing, typed", true, "onet", editing, 2 },
        { "edit posted", true, "oets", browse, 1 },
        { "edit cancelled", true, "oetc", browse, 1 },
        { "inserting", true, "oni", editing, -1 },
        { "inserting at the first", true, "oi", "Next Last Insert Delete Post Cancel", -1 },
        { "insert cancelled", true, "onic", browse, 2 },
        { "insert posted", true, "onits", browse, 2 },
        { "closed after browsing", true, "onx", "", -1 },
        { "closed while editing", true, "oetx", "", -1 },
        { "empty", false, "o", "Insert Edit", -1 },
        { "empty, inserting", false, "oi", "Insert Post Cancel", -1 },
        { "empty, edit inserts", false, "oe", "Insert Post Cancel", -1 },
        { "empty, insert cancelled", false, "oic", "Insert Edit", -1 },
        { "empty, insert posted", false, "oits", browse, 1 },
    };
    for (const auto &[name, fill, ops, enabled, recNo] : cases)
        QTest::newRow(name) << fill << QString::fromLatin1(ops) << QString::fromLatin1(enabled)
                            << recNo;
}

void TestDBNavigator::enablingTable()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(bool, fill);
    QFETCH(QString, ops);
    QFETCH(QString, enabled);
    QFETCH(int, recNo);

    Harness h(backend, fill);
    // Maps the letters that stand for clicks; o, x, N and t are handled apart in the loop below
    // because they bypass the navigator.
    const QHash<QChar, B> clicks
        = { { u'f', B::First }, { u'p', B::Prior }, { u'n', B::Next }, { u'l', B::Last },
              { u'i', B::Insert }, { u'e', B::Edit }, { u's', B::Post }, { u'c', B::Cancel } };
    for (const QChar op : ops) {
        if (op == u'o') {
            h.c.query->open();
        } else if (op == u'x') {
            h.c.query->close();
        } else if (op == u'N') {
            // Moves the result set directly, so the buttons can learn of the step only through the
            // data source.
            h.c.query->next();
        } else if (op == u't') {
            h.field("title")->setText(QStringLiteral("typed"));
        } else {
            // A letter missing from the table would silently give the enumeration's zero value, so
            // a new letter needs an entry in the hash or a branch of its own.
            const B which = clicks.value(op);
            // A click on a disabled button would have no effect and the script would run on in the
            // wrong state. This check stops it at the step that went wrong.
            QVERIFY2(h.button(which)->isEnabled(),
                qPrintable(QStringLiteral("%1 at '%2'").arg(DBNavigator::buttonName(which), op)));
            QCOMPARE(h.click(which), QString());
        }
    }
    QCOMPARE(h.enabled().join(u' '), enabled);
    QCOMPARE(h.c.query->recNo(), recNo);
    // Every post reached the database at once.
    const int stored = h.storedIds().size();
    // The letters "its" mean insert, type and post, so each occurrence adds one row: "onits" on
    // the filled table gives 5 + 1 = 6, and "oits" on the empty one gives 0 + 1 = 1.
    QCOMPARE(stored, (fill ? 5 : 0) + ops.count(QStringLiteral("its")));
    if (h.c.query->isActive())
        QCOMPARE(h.c.query->recordCount(), stored);
    // The scripts containing "ets" edit the first entry, which is why the typed title is looked
    // for under Id 1.
    if (ops.contains(QStringLiteral("ets")))
        QCOMPARE(h.c.titleOf(1), QStringLiteral("typed"));

    // Disabled buttons do nothing when clicked.
    const State state = h.c.query->state();
    // Position, state and the count of questions are compared after the whole round, so a disabled
    // Delete that still asked would show up as well.
    for (B b : allButtons)
        if (!h.button(b)->isEnabled())
            QCOMPARE(h.click(b), QString());
    QCOMPARE(h.c.query->state(), state);
    QCOMPARE(h.c.query->recNo(), recNo);
    QCOMPARE(h.asked, 0);
}

void TestDBNavigator::insertTypePostAddsRow()
{
    QFETCH_GLOBAL(QString, backend);
    Harness h(backend);
    h.c.query->open();
    QCOMPARE(h.click(B::Next), QString());
    QCOMPARE(h.click(B::Insert), QString());
    QCOMPARE(h.c.query->state(), State::Insert);
    // Positions count from 0 whereas recNo() counts from 1: the new entry takes position 1, the
    // place of the entry that Next had reached, and has recNo() 2 once it is posted.
    QCOMPARE(h.c.query->currentPosition(), 1);
    QVERIFY(h.field("title")->isNull());
    // Insert opens a blank record in memory only; the table keeps its five rows until Post.
    QCOMPARE(h.storedIds().size(), 5);

    h.field("title")->setText(QStringLiteral("危险化学品安全管理条例"));
    h.field("publish_No")->setText(QStringLiteral("国务院令第591号"));
    h.field("Date_publish")->setText(QStringLiteral("2011/3/2"));
    h.field("type1")->setText(QStringLiteral("行政法规"));
    QCOMPARE(h.click(B::Post), QString());
    QCOMPARE(h.c.query->state(), State::Browse);
    QCOMPARE(h.c.query->recordCount(), 6);
    QCOMPARE(h.c.query->recNo(), 2);
    QCOMPARE(h.field("title")->asString(), QStringLiteral("危险化学品安全管理条例"));

    // Reads the new row back with a separate query, so the check does not lean on the result set's
    // own memory. The fixture's Ids end at 5, hence the condition Id > 5 finds just the added row.
    const QList<QStringList> rows = TestSupport::query(h.c.backend,
        QStringLiteral(
            "SELECT Id, title, publish_No, Date_publish, type1, url FROM law_regulations "
            "WHERE Id > 5"));
    QCOMPARE(rows.size(), 1);
    // The Id is cut off because the database chooses it; it is compared with the record further
    // down. The date typed as 2011/3/2 is stored as 2011-03-02, and the url nobody filled in stays
    // null.
    QCOMPARE(rows[0].mid(1),
        QStringList({ QStringLiteral("危险化学品安全管理条例"), QStringLiteral("国务院令第591号"),
            QStringLiteral("2011-03-02"), QStringLiteral("行政法规"), QStringLiteral("<NULL>") }));
    // The database filled in the number; the record in memory shows it.
    QCOMPARE(QString::number(h.currentId()), rows[0][0]);
    QCOMPARE(h.enabled().join(u' '), QStringLiteral("First Prior Next Last Insert Delete Edit"));
}

void TestDBNavigator::nextPostsOnlyAChange()
{
    QFETCH_GLOBAL(QString, backend);
    Harness h(backend);
    h.c.query->open();

    // Changed, then Next: posted before moving.
    QCOMPARE(h.click(B::Edit), QString());
    h.field("title")->setText(QStringLiteral("安全生产法（修正）"));
    // Setting a field changes the record in memory alone; the stored title is still the old one
    // until the move posts it.
    QCOMPARE(h.c.titleOf(1), QStringLiteral("中华人民共和国安全生产法"));
    QCOMPARE(h.click(B::Next), QString());
    QCOMPARE(h.c.query->state(), State::Browse);
    QCOMPARE(h.currentId(), 2);
    QCOMPARE(h.c.titleOf(1), QStringLiteral("安全生产法（修正）"));
    QCOMPARE(h.c.titleOf(2), QStringLiteral("安全评价通则"));
    // Columns that were not edited must come through the update with their old values.
    QCOMPARE(TestSupport::query(h.c.backend,
                 QStringLiteral("SELECT publish_No, media FROM law_regulations WHERE Id = 1")),
        QList<QStringList>({ { QStringLiteral("主席令第88号"), QStringLiteral("电子版") } }));

    // Unchanged, then Next: nothing written, so another user's change stays.
    QCOMPARE(h.click(B::Edit), QString());
    // Written behind the result set's back while entry 2 is in edit state. A post of the unchanged
    // record could put the old title back, which the check on "elsewhere" below would reveal.
    TestSupport::exec(
        h.c.backend, QStringLiteral("UPDATE law_regulations SET title = 'elsewhere' WHERE Id = 2"));
    QCOMPARE(h.click(B::Next), QString());
    QCOMPARE(h.c.query->state(), State::Browse);
    QCOMPARE(h.currentId(), 3);
    QCOMPARE(h.c.titleOf(2), QStringLiteral("elsewhere"));
    QCOMPARE(h.storedIds().size(), 5);

    // The same for Prior: a change goes to the row being left.
    QCOMPARE(h.click(B::Edit), QString());
    h.field("media")->setText(QStringLiteral("纸质版"));
    QCOMPARE(h.click(B::Prior), QString());
    QCOMPARE(h.currentId(), 2);
    QCOMPARE(h.c.column(QStringLiteral("SELECT media FROM law_regulations WHERE Id = 3")),
        QStringList { QStringLiteral("纸质版") });
}

void TestDBNavigator::deleteAsksFirst_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("storedIds");
    QTest::addColumn<int>("currentId");
    QTest::addColumn<State>("state");

    // before: n Next, l Last, e Edit, i Insert, t a typed title.
    const QList<std::tuple<const char *, const char *, bool, const char *, int, State>> cases = {
        { "OK", "n", true, "1 3 4 5", 3, State::Browse },
        { "Cancel", "n", false, "1 2 3 4 5", 2, State::Browse },
        { "OK on the last", "l", true, "1 2 3 4", 4, State::Browse },
        { "OK while editing", "net", true, "1 3 4 5", 3, State::Browse },
        { "Cancel while editing", "net", false, "1 2 3 4 5", 2, State::Edit },
        { "OK while inserting", "nit", true, "1 2 3 4 5", 2, State::Browse },
        { "Cancel while inserting", "nit", false, "1 2 3 4 5", -1, State::Insert },
    };
    for (const auto &[name, before, answer, ids, current, state] : cases)
        QTest::newRow(name) << QString::fromLatin1(before) << answer << QString::fromLatin1(ids)
                            << current << state;
}

void TestDBNavigator::deleteAsksFirst()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QString, before);
    QFETCH(bool, answer);
    QFETCH(QString, storedIds);
    QFETCH(int, currentId);
    QFETCH(State, state);

    Harness h(backend);
    h.answer = answer;
    h.c.query->open();
    for (const QChar op : before) {
        // Typing goes straight to the field; the other letters are clicks, and a letter not named
        // here falls through to Insert.
        if (op == u't')
            h.field("title")->setText(QStringLiteral("typed"));
        else
            QCOMPARE(h.click(op == u'n'   ? B::Next
                             : op == u'l' ? B::Last
                             : op == u'e' ? B::Edit
                                          : B::Insert),
                QString());
    }
    QCOMPARE(h.click(B::Delete), QString());
    QCOMPARE(h.asked, 1);
    QCOMPARE(h.storedIds().join(u' '), storedIds);
    QCOMPARE(h.c.query->state(), state);
    // Holds during an unposted insert too: the pending record is not counted until it has been
    // posted.
    QCOMPARE(h.c.query->recordCount(), h.storedIds().size());
    // A record being inserted has no number from the database yet, so it is recognised by its
    // position: Next had led to position 1 before Insert.
    if (state == State::Insert)
        QCOMPARE(h.c.query->currentPosition(), 1);
    else
        QCOMPARE(h.currentId(), currentId);
    if (state == State::Browse)
        QCOMPARE(h.field("title")->asString(), h.c.titleOf(currentId));
    else
        QCOMPARE(h.field("title")->asString(), QStringLiteral("typed"));
    // Nothing typed reached the database.
    QVERIFY(h.c.column(QStringLiteral("SELECT Id FROM law_regulations WHERE title = 'typed'"))
                .isEmpty());
}

void TestDBNavigator::deletingTheOnlyEntry()
{
    QFETCH_GLOBAL(QString, backend);
    Harness h(backend);
    // Done before open(), so that the result set loads a single entry.
    TestSupport::exec(h.c.backend, QStringLiteral("DELETE FROM law_regulations WHERE Id > 1"));
    h.c.query->open();
    QCOMPARE(h.click(B::Delete), QString());
    QVERIFY(h.storedIds().isEmpty());
    QVERIFY(h.c.query->isEmpty());
    QVERIFY(h.c.query->bof() && h.c.query->eof());
    QCOMPARE(h.enabled().join(u' '), QStringLiteral("Insert Edit"));
    // Edit on an empty result set starts a new entry.
    QCOMPARE(h.click(B::Edit), QString());
    QCOMPARE(h.c.query->state(), State::Insert);
    QCOMPARE(h.enabled().join(u' '), QStringLiteral("Insert Post Cancel"));
}

void TestDBNavigator::confirmationBox_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("deletes");
    // The first pair is spelt out to fix the element type of the list; the shorter entries after
    // it are converted to that type.
    for (const auto &[answer, deletes] : { std::pair { "OK", true }, { "Enter", true },
             { "Cancel", false }, { "Esc", false }, { "close box", false } })
        QTest::newRow(answer) << QString::fromLatin1(answer) << deletes;
}

void TestDBNavigator::confirmationBox()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QString, answer);
    QFETCH(bool, deletes);

    Harness h(backend);
    h.nav->setDeleteConfirmation({}); // the real box
    h.c.query->open();
    QCOMPARE(h.click(B::Next), QString());

    // The box exists only while the click on Delete is running, so what it shows is copied here
    // and compared after the click has returned.
    struct Seen
    {
        QString caption, text, defaultText, escapeText, centreOffset;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        bool modal = false;
    } seen;
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    timer.setInterval(20);
    // The click on Delete does not return until the box is answered, so the answer has to come
    // from a timer that fires inside the box's own event loop. It looks again every 20 ms because
    // the box is not there at the first ticks.
    connect(&timer, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            // After five seconds the polling gives up and closes whatever other modal window is
            // open, so that the blocked click returns and the test can fail instead of hanging.
            if (clock.elapsed() > 5000) {
                timer.stop();
                if (QWidget *other = QApplication::activeModalWidget())
                    other->close();
            }
            return;
        }
        // Stopped before the box is answered, so that a later tick cannot answer a second time.
        timer.stop();
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.modal = box->isModal();
        auto buttonNamed = [box](QStringView text) -> QAbstractButton * {
            for (QAbstractButton *b : box->buttons())
                if (b->text() == text)
                    return b;
            return nullptr;
        };
        for (QAbstractButton *b : box->buttons())
            seen.buttons << b->text();
        // Sorted because the order in which a box lists its buttons is not what is being tested.
        seen.buttons.sort();
        if (box->defaultButton())
            seen.defaultText = box->defaultButton()->text();
        if (box->escapeButton())
            seen.escapeText = box->escapeButton()->text();
        const QPoint offset
            = box->frameGeometry().center() - box->screen()->availableGeometry().center();
        seen.centreOffset = QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y());
        // "OK" and "Cancel" are button texts and get clicked. The other answers match no button,
        // so they fall through to the key presses or, for "close box", to closing the window.
        if (QAbstractButton *b = buttonNamed(answer))
            QTest::mouseClick(b, Qt::LeftButton);
        else if (answer == u"Enter")
            QTest::keyClick(box, Qt::Key_Return);
        else if (answer == u"Esc")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });
    // The window must hold the keyboard before the box opens, or the later check that it gets it
    // back would prove nothing.
    h.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&h.window));
    timer.start();
    QCOMPARE(h.click(B::Delete), QString());
    QVERIFY(!QApplication::activeModalWidget());
    // The window that had the keyboard gets it back, with or without a window manager.
    QTRY_VERIFY_WITH_TIMEOUT(h.window.isActiveWindow(), 1000);

    QCOMPARE(seen.caption, QStringLiteral("Confirm"));
    QCOMPARE(seen.text, QStringLiteral("Delete record?"));
    QCOMPARE(seen.icon, QMessageBox::Question);
    QVERIFY(seen.modal);
    QCOMPARE(seen.buttons, QStringList({ QStringLiteral("Cancel"), QStringLiteral("OK") }));
    QCOMPARE(seen.defaultText, QStringLiteral("OK"));
    QCOMPARE(seen.escapeText, QStringLiteral("Cancel"));
    // On the screen's centre, not on the window's (which is at the screen's corner).
    const QStringList offset = seen.centreOffset.split(u',');
    // One pixel either way is allowed, since the centre of a rectangle with an even width or
    // height has to be rounded.
    QVERIFY2(offset.size() == 2 && qAbs(offset[0].toInt()) <= 1 && qAbs(offset[1].toInt()) <= 1,
        qPrintable(seen.centreOffset));

    QCOMPARE(h.storedIds().join(u' '), deletes ? QStringLiteral("1 3 4 5") : "1 2 3 4 5");
    QCOMPARE(h.currentId(), deletes ? 3 : 2);
}

void TestDBNavigator::refusedPostKeepsValues()
{
    QFETCH_GLOBAL(QString, backend);
    Harness h(backend);
    // Added before the result set is opened. None of the fixture's titles breaks the rule, so only
    // the edits made below run into it.
    addRefusal(h.c.backend);
    h.c.query->open();
    QCOMPARE(h.click(B::Next), QString());
    QCOMPARE(h.click(B::Edit), QString());
    h.field("title")->setText(QStringLiteral("refuse"));
    h.field("media")->setText(QStringLiteral("typed"));

    QString error = h.click(B::Post);
    QVERIFY2(error.contains(refusalText(h.c.backend)), qPrintable(error));
    // The failed post leaves the record in edit state with both typed values, so the user can
    // correct it or cancel.
    QCOMPARE(h.c.query->state(), State::Edit);
    QCOMPARE(h.field("title")->asString(), QStringLiteral("refuse"));
    QCOMPARE(h.field("media")->asString(), QStringLiteral("typed"));
    QCOMPARE(
        h.enabled().join(u' '), QStringLiteral("First Prior Next Last Insert Delete Post Cancel"));
    QCOMPARE(h.c.titleOf(2), QStringLiteral("安全评价通则"));

    // Leaving the entry wants to post too; it fails the same way and stays.
    error = h.click(B::Next);
    QVERIFY2(error.contains(refusalText(h.c.backend)), qPrintable(error));
    QCOMPARE(h.currentId(), 2);
    QCOMPARE(h.c.query->state(), State::Edit);
    QCOMPARE(h.field("media")->asString(), QStringLiteral("typed"));

    QCOMPARE(h.click(B::Cancel), QString());
    QCOMPARE(h.c.query->state(), State::Browse);
    QCOMPARE(h.field("title")->asString(), QStringLiteral("安全评价通则"));
    // The media of entry 2 was null before the edit, so Cancel has to restore null and not leave
    // an empty text or the typed one.
    QVERIFY(h.field("media")->isNull());
    QCOMPARE(TestSupport::query(h.c.backend,
                 QStringLiteral("SELECT title, media FROM law_regulations WHERE Id = 2")),
        QList<QStringList>({ { QStringLiteral("安全评价通则"), QStringLiteral("<NULL>") } }));

    // A refused new entry stays with its values; Cancel drops it.
    QCOMPARE(h.click(B::Insert), QString());
    h.field("title")->setText(QStringLiteral("refuse"));
    error = h.click(B::Post);
    QVERIFY2(error.contains(refusalText(h.c.backend)), qPrintable(error));
    QCOMPARE(h.c.query->state(), State::Insert);
    QCOMPARE(h.field("title")->asString(), QStringLiteral("refuse"));
    QCOMPARE(h.storedIds().size(), 5);
    QCOMPARE(h.click(B::Cancel), QString());
    // Dropping the refused insert returns to the entry that was current when Insert was clicked.
    QCOMPARE(h.currentId(), 2);
    QCOMPARE(h.storedIds().size(), 5);
}

void TestDBNavigator::actsOnReleaseOverTheButton_data()
{
    QTest::addColumn<B>("which");
    // From the second entry in browse state, each of these changes either the position or the
    // state, so one comparison shows whether it acted. Post and Cancel would be disabled there,
    // and Prior and Next repeat while held.
    for (B which : { B::First, B::Last, B::Insert, B::Edit })
        QTest::newRow(qPrintable(DBNavigator::buttonName(which))) << which;
}

void TestDBNavigator::actsOnReleaseOverTheButton()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(B, which);
    Harness h(backend);
    h.c.query->open();
    QCOMPARE(h.click(B::Next), QString());
    QAbstractButton *b = h.button(which);
    // Returns copies of state and position, so the value kept in "before" does not follow later
    // changes.
    auto position = [&] { return std::pair(h.c.query->state(), h.c.query->currentPosition()); };
    const auto before = position();

    // The press does nothing, nor a release away from the button.
    QTest::mousePress(b, Qt::LeftButton);
    QCOMPARE(position(), before);
    // Ten pixels left of the button, at half its height: outside it, so the release must not count
    // as a click.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-10, b->height() / 2));
    QCOMPARE(position(), before);
    // The release over it acts.
    QTest::mousePress(b, Qt::LeftButton);
    QTest::mouseRelease(b, Qt::LeftButton);
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());
    QVERIFY(position() != before);
}

void TestDBNavigator::heldButtonRepeats_data()
{
    QTest::addColumn<bool>("forward");
    QTest::newRow("Next") << true;
    QTest::newRow("Prior") << false;
}

void TestDBNavigator::heldButtonRepeats()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(bool, forward);
    Harness h(backend);
    // Enough entries that the button never reaches the end.
    QStringList values;
    // 25 more entries make 30 in all. Held for about a second the button takes some seven or eight
    // steps, far from either end, where it would be disabled and stop repeating.
    for (int i = 0; i < 25; ++i)
        values << QStringLiteral("('row %1')").arg(i);
    TestSupport::exec(h.c.backend,
        QStringLiteral("INSERT INTO law_regulations (title) VALUES ") + values.join(u','));
    h.c.query->open();
    if (!forward)
        QCOMPARE(h.click(B::Last), QString());
    const int start = h.c.query->recNo();

    QAbstractButton *b = h.button(forward ? B::Next : B::Prior);
    QList<qint64> steps;
    QElapsedTimer clock;
    // Tied to the button, so the connection, whose lambda refers to local variables, ends together
    // with it.
    connect(&h.c.source, &DataSource::currentChanged, b, [&] { steps << clock.elapsed(); });
    clock.start();
    QTest::mousePress(b, Qt::LeftButton);
    QTest::qWait(300);
    // 375 is the 400 ms delay less 5%, which is 380, with a few milliseconds to spare.
    QVERIFY2(steps.isEmpty() || steps.first() >= 375, "a step before the delay");
    QTest::qWait(750);
    const qint64 held = clock.elapsed();
    // Taken before the release, because the release adds a step of its own.
    const qsizetype repeated = steps.size();
    QTest::mouseRelease(b, Qt::LeftButton);
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());

    // About 1 + (t - 400) / 100 steps while held; timers may be late (a busy
    // machine), never early beyond the 5% of a coarse timer (and a millisecond
    // of measuring).
    const qsizetype expected = 1 + (held - 400) / 100;
    // With the button held for 1050 ms, expected is 1 + 650 / 100 = 7 in whole numbers, so at
    // least 3 steps must have come. The upper limit is 1 + 675 / 90 = 8.
    QVERIFY2(repeated >= expected / 2 && repeated <= 1 + (held - 375) / 90,
        qPrintable(QStringLiteral("%1 steps in %2 ms").arg(repeated).arg(held)));
    QVERIFY2(steps.first() >= 375, qPrintable(QString::number(steps.first())));
    // Counted from the first step: a repeat that comes late is followed by one that
    // catches up, so single gaps may be short while no step is early.
    for (qsizetype i = 1; i < repeated; ++i)
        QVERIFY2(steps[i] - steps[0] >= 95 * i,
            qPrintable(QStringLiteral("step %1 after %2 ms").arg(i).arg(steps[i] - steps[0])));
    // The release adds its own step.
    QCOMPARE(steps.size(), repeated + 1);
    const int moved = int(repeated + 1);
    QCOMPARE(h.c.query->recNo(), forward ? start + moved : start - moved);
    // Two and a half intervals long, so a repeat that went on after the release would be noticed.
    QTest::qWait(250);
    QCOMPARE(steps.size(), repeated + 1);
}

void TestDBNavigator::heldNextStopsAtTheEnd()
{
    QFETCH_GLOBAL(QString, backend);
    Harness h(backend);
    h.c.query->open();
    QAbstractButton *next = h.button(B::Next);
    int moves = 0;
    // Counts changes reported by the data source and not entries passed, so the step that finds
    // the end counts too, though recNo() stays at 5.
    connect(&h.c.source, &DataSource::currentChanged, next, [&] { ++moves; });

    QTest::mousePress(next, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!next->isEnabled(), 3000);
    // Four steps onto the last entry, one more that finds no later one.
    QCOMPARE(moves, 5);
    QCOMPARE(h.c.query->recNo(), 5);
    QVERIFY(h.c.query->eof());
    QVERIFY(!h.button(B::Last)->isEnabled());

    // Nothing ticks on once the button is disabled, and the release adds nothing.
    int ticks = 0;
    // Counts the timer events that reach the button. It returns false so the events are still
    // delivered, and needs no Q_OBJECT because it merely overrides a virtual function.
    struct TimerCounter : QObject
    {
        int &count;
        explicit TimerCounter(int &c)
            : count(c)
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::Timer;
            return false;
        }
    } counter(ticks);
    next->installEventFilter(&counter);
    // More than three intervals of 100 ms, enough for a timer still running to show itself.
    QTest::qWait(350);
    QTest::mouseRelease(next, Qt::LeftButton);
    next->removeEventFilter(&counter);
    QCOMPARE(ticks, 0);
    QCOMPARE(moves, 5);
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());

    // Prior then works as usual.
    QCOMPARE(h.click(B::Prior), QString());
    QCOMPARE(h.c.query->recNo(), 4);
    QVERIFY(next->isEnabled());
}

void TestDBNavigator::heldNextStopsAtAFailure()
{
    QFETCH_GLOBAL(QString, backend);
    Harness h(backend);
    addRefusal(h.c.backend);
    h.c.query->open();
    QCOMPARE(h.click(B::Edit), QString());
    h.field("title")->setText(QStringLiteral("refuse"));

    // The first step fails; the button stops repeating instead of raising the
    // failure again every 100 ms, and its release does not try once more.
    QAbstractButton *next = h.button(B::Next);
    QTest::mousePress(next, Qt::LeftButton);
    // If it kept repeating, the button would try about 1 + (900 - 400) / 100 = 6 times in this
    // span, and the count of errors below would not be 1.
    QTest::qWait(900);
    QTest::mouseRelease(next, Qt::LeftButton);
    const QStringList errors = CatchingApplication::takeErrors();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(refusalText(h.c.backend)), qPrintable(errors[0]));
    // The button must have come up by itself; one still drawn as pressed would look as if it were
    // working.
    QVERIFY(!next->isDown());
    QCOMPARE(h.c.query->recNo(), 1);
    QCOMPARE(h.c.query->state(), State::Edit);
    QCOMPARE(h.field("title")->asString(), QStringLiteral("refuse"));
    QCOMPARE(h.c.titleOf(1), QStringLiteral("中华人民共和国安全生产法"));
}

void TestDBNavigator::editorKeepsTheFocus()
{
    QFETCH_GLOBAL(QString, backend);
    Harness h(backend);
    auto *edit = new QLineEdit(&h.window);
    edit->setGeometry(0, 50, 300, 25);
    edit->show();
    // Declared after the harness, so it is destroyed first and can sign off from a data source
    // that still exists.
    TitleEditor editor(h.c.source, *edit);
    h.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&h.window));
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    h.c.query->open();

    QCOMPARE(h.click(B::Edit), QString());
    QVERIFY(edit->hasFocus());
    // The line edit starts empty, as nothing copies the field into it, so the typed words become
    // the whole title.
    QTest::keyClicks(edit, "Typed title");
    // Post writes what the editor holds although it never lost the focus.
    QCOMPARE(h.click(B::Post), QString());
    QVERIFY(edit->hasFocus());
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->text(), QStringLiteral("Typed title"));
    QCOMPARE(h.c.query->state(), State::Browse);
    QCOMPARE(h.c.titleOf(1), QStringLiteral("Typed title"));

    // Every button, enabled or not, leaves the focus where it is.
    for (B b : allButtons) {
        // Delete is among the buttons clicked, and a refusal keeps it from removing an entry.
        // Failures are not compared here, since only the focus matters.
        h.answer = false;
        h.click(b);
        QVERIFY2(edit->hasFocus(), qPrintable(DBNavigator::buttonName(b)));
    }
}

void TestDBNavigator::followsTheDataSourceItIsGiven()
{
    TORVENNA_ONLY_ON(u"sqlite"_qs);
    Harness h(u"sqlite"_qs);
    h.c.query->open();
    const QString browsing = u"Next Last Insert Delete Edit"_qs;
    QCOMPARE(h.enabled().join(u' '), browsing);

    auto other = std::make_unique<DataSource>();
    h.nav->setDataSource(other.get());
    QCOMPARE(h.nav->dataSource(), other.get());
    QCOMPARE(h.enabled(), QStringList()); // a data source without a result set
    // Two data sources now share one result set. The navigator has to pick up a result set that
    // arrives after the data source was given to it.
    other->setResultSet(h.c.query.get());
    QCOMPARE(h.enabled().join(u' '), browsing);
    h.c.query->last();
    QCOMPARE(h.enabled().join(u' '), u"First Prior Insert Delete Edit"_qs);

    // A data source that goes leaves the navigator with none.
    other.reset();
    QCOMPARE(h.nav->dataSource(), nullptr);
    QCOMPARE(h.enabled(), QStringList());
    // Moves the result set back to the first entry while the navigator has no source, which is why
    // the buttons show the first entry's set once the harness's source is given back.
    h.c.query->first(); // the result set's data source reaches it no more
    QCOMPARE(h.enabled(), QStringList());

    h.nav->setDataSource(&h.c.source);
    QCOMPARE(h.enabled().join(u' '), browsing);
}

TORVENNA_TEST_MAIN(TestDBNavigator)

#include "tst_dbnavigator.moc"
