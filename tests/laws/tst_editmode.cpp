// Edit mode through the real main window on both backends: the "编辑" command
// with its unlock dialog, the locked panel, and typing, posting and moving with
// the navigator. Every step is checked against the rows as a second connection
// reads them.
#include "catchingapplication.h"
#include "data/datasource.h"
#include "data/messages.h"
#include "data/resultset.h"
#include "dbwidgets/dbcheckbox.h"
#include "dbwidgets/dbcombobox.h"
#include "dbwidgets/dbedit.h"
#include "dbwidgets/dbgrideh.h"
#include "dbwidgets/dbnavigator.h"
#include "laws/laws.h"
#include "laws/windowfont.h"
#include "modalwatch.h"
#include "passwordquery/passwordmessages.h"
#include "testrows.h"
#include "testsupport.h"
#include "unlockanswer.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <functional>
#include <memory>

using State = ResultSet::State;

namespace {

// init puts this text on the clipboard before every data row. The row "number, pasted" expects it
// in publish_No, and lockedPanelChangesNothing expects it still on the clipboard afterwards, so a
// Ctrl+X that copies without cutting is noticed too.
const QString clipboardText = QStringLiteral("GB 30000-2013");

// These have to match the rows that init inserts, in Id order: the panel shows title1 after
// start-up and title2 after one press of Next, and insertAndTheFocus compares all three with the
// table.
const QString title1 = QStringLiteral("中华人民共和国安全生产法");
const QString title2 = QStringLiteral("安全评价通则");
const QString title3 = QStringLiteral("危险化学品安全管理条例");
// The publisher of entry 1. The panel has to return to it after a Cancel, and the Backspace row
// expects the same text less its last character.
const QString publisher1 = QStringLiteral("全国人大常委会");

} // namespace

// Runs each test function once per backend and data row, with a new window over a rebuilt table
// from init. A test usually unlocks the panel, sends named inputs to an editor through the
// fixture, and then compares three things: the state of the result set, what the editors show, and
// what the table holds. The errors that reached the application are taken and compared as well, so
// an unexpected message fails a test even when the data is right.
class TestEditMode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void initTestCase_data();
    void init();
    void cleanup();

    void unlockThroughTheMenu_data();
    void unlockThroughTheMenu();
    void commandAsksAgainInEditMode_data();
    void commandAsksAgainInEditMode();

    void lockedPanelChangesNothing_data();
    void lockedPanelChangesNothing();

    void inputPostsWithoutLeaving_data();
    void inputPostsWithoutLeaving();
    void nextPostsOnlyAChange_data();
    void nextPostsOnlyAChange();
    void insertAndTheFocus_data();
    void insertAndTheFocus();
    void refusedPostKeepsTheTypedValues_data();
    void refusedPostKeepsTheTypedValues();
    void invalidDateStopsThePost_data();
    void invalidDateStopsThePost();
    void changeByAnotherUser_data();
    void changeByAnotherUser();

private:
    State state() const { return m_f->resultSet()->state(); }
    QString shownTitle() const { return m_f->edit("DBEdit1")->text(); }
    // Asks for an ancestor because the focus may sit on a widget inside the grid and not on the
    // grid itself. With no focus widget at all the answer is false.
    bool gridHasFocus() const { return m_f->grid()->isAncestorOf(QApplication::focusWidget()); }

    // Edit mode through the menu, and every control in it.
    void unlock();
    void verifyEditMode(bool on);
    // Every editor's shown value, in tab order.
    QStringList shownValues() const;

    std::unique_ptr<WindowFixture> m_f;
};

void TestEditMode::initTestCase()
{
    // Has to come before the first window: a default locale reaches only the QLocale objects that
    // are constructed after it is set.
    QLocale::setDefault(QLocale(QStringLiteral("zh_CN")));
    WindowFont::installSubstitutes();
}

void TestEditMode::initTestCase_data()
{
    // Rows added in initTestCase_data are global, so QtTest repeats the whole class for each
    // backend, and init reads the current one with QFETCH_GLOBAL.
    TestSupport::addBackendColumn();
    TestSupport::addBackendRows();
}

void TestEditMode::init()
{
    QFETCH_GLOBAL(QString, backend);
    // The fixture comes first because it holds the backend that the next steps fill. The table,
    // its rows and the password are in place before create(), since the checks below expect the
    // new window to show the first entry without another read.
    m_f = std::make_unique<WindowFixture>(TestSupport::backendNamed(backend));
    TestSupport::recreateCatalogue(m_f->backend);
    TestSupport::exec(m_f->backend, TestRows::editMode());
    m_f->settings().setUnlockPassword(unlockPassword);
    QApplication::clipboard()->setText(clipboardText);

    m_f->create();
    QVERIFY2(m_f->failures.isEmpty(), qPrintable(m_f->failures.join(u'\n')));
    // Starting point for the tests: entry 1 is current, and start-up has left no error that a
    // later takeErrors() would count against the test.
    QCOMPARE(shownTitle(), title1);
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());
}

void TestEditMode::cleanup()
{
    // The window goes first, then the errors are taken and dropped. That way neither a failed test
    // nor the closing of its window leaves a message for the next data row.
    m_f.reset();
    CatchingApplication::takeErrors();
}

void TestEditMode::unlock()
{
    m_f->unlock();
    verifyEditMode(true);
}

// Checks both directions with one flag, because the export link, the navigator, the automatic
// start of editing and the read-only editors have to switch together. A control that lags behind
// the others fails here.
void TestEditMode::verifyEditMode(bool on)
{
    QCOMPARE(m_f->child(u"LbExport"_qs)->isEnabled(), on);
    QCOMPARE(m_f->child(u"DBNavigator1"_qs)->isVisible(), on);
    // With autoEdit on, the first input in an editor puts the result set into Edit, which
    // inputPostsWithoutLeaving relies on. With it off, the panel stays in Browse.
    QCOMPARE(m_f->child<DataSource>(u"DataSource1"_qs)->autoEdit(), on);
    for (int i = 1; i <= 7; ++i) {
        const QString name = u"DBEdit%1"_qs.arg(i);
        // One comparison serves both modes: with on true the editor must not be read-only, with on
        // false it must be. The name goes into the message because the loop would otherwise hide
        // which of the seven failed.
        QVERIFY2(m_f->child<DBEdit>(name)->isReadOnly() == !on, qPrintable(name));
    }
    QCOMPARE(m_f->child<DBComboBox>(u"DBComboBox1"_qs)->isReadOnly(), !on);
    QCOMPARE(m_f->child<DBComboBox>(u"DBComboBox2"_qs)->isReadOnly(), !on);
    // The check box is the exception: it is not read-only in either mode. That it still keeps its
    // value while locked is shown by the click and Space rows of lockedPanelChangesNothing.
    QVERIFY(!m_f->child<DBCheckBox>(u"DBCheckBox1"_qs)->isReadOnly());
}

QStringList TestEditMode::shownValues() const
{
    QStringList values;
    for (const char *name : { "DBEdit1", "DBEdit2", "DBEdit3", "DBEdit4", "DBEdit5", "DBCheckBox1",
             "DBEdit6", "DBEdit7", "DBComboBox1", "DBComboBox2" }) {
        QWidget *editor = m_f->child(QString::fromLatin1(name));
        // Tries the line edit, then the combo box, and takes whatever is left for a check box
        // without testing the cast, so a name added to the list has to be one of these three
        // kinds. The check state is stored as its number, which keeps a partly checked box (1)
        // apart from unchecked (0) and checked (2).
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            values << edit->text();
        else if (auto *combo = qobject_cast<QComboBox *>(editor))
            values << combo->currentText();
        else
            values << QString::number(qobject_cast<QCheckBox *>(editor)->checkState());
    }
    return values;
}

// --- The command "编辑" ---

void TestEditMode::unlockThroughTheMenu_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("passwordSet");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("unlocked");

    QTest::newRow("correct password") << Answer::Correct << true << QStringList() << true;
    QTest::newRow("wrong password, then Cancel")
        << Answer::WrongThenCancel << true << QStringList() << false;
    QTest::newRow("Esc") << Answer::Escape << true << QStringList() << false;
    QTest::newRow("close box") << Answer::CloseBox << true << QStringList() << false;
    // The password is removed for this row, so OK brings the message and not edit mode. The dialog
    // is then left with Esc, and the run still counts one dialog and one box.
    QTest::newRow("no unlock password configured")
        << Answer::OkThenEscape << false
        << QStringList { PasswordMessages::unlockPasswordMissing() } << false;
}

void TestEditMode::unlockThroughTheMenu()
{
    QFETCH(Answer, answer);
    QFETCH(bool, passwordSet);
    QFETCH(QStringList, boxes);
    QFETCH(bool, unlocked);

    // The window already exists at this point, so the row passes only if the command looks the
    // password up when it runs and not at start-up.
    if (!passwordSet)
        m_f->settings().clearUnlockPassword();
    verifyEditMode(false);
    // The grid has the focus after start-up and gets it back from the dialog.
    QVERIFY(gridHasFocus());
    // Kept as a pointer to the exact widget, so that the later comparison fails if the focus
    // returns to some other part of the grid.
    QWidget *focused = QApplication::focusWidget();

    // The watch has to exist before the command runs, because it answers the dialog while the
    // command is still waiting for it.
    UnlockAnswer watch(answer);
    m_f->runEditCommand(watch);
    QCOMPARE(watch.dialogs(), 1);
    QCOMPARE(watch.boxes(), boxes);
    verifyEditMode(unlocked);
    QCOMPARE(QApplication::focusWidget(), focused);
    // Unlocking alone starts no edit: the result set stays in Browse until the first input,
    // whatever the answer to the dialog was.
    QCOMPARE(state(), State::Browse);
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());

    if (!unlocked) {
        // Still locked: typing changes nothing.
        m_f->perform(u"DBEdit1"_qs, { u"click"_qs, u"type:x"_qs });
        QCOMPARE(shownTitle(), title1);
        QCOMPARE(state(), State::Browse);
    }
}

void TestEditMode::commandAsksAgainInEditMode_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::newRow("Cancel") << Answer::WrongThenCancel;
    QTest::newRow("Esc") << Answer::Escape;
    QTest::newRow("correct password again") << Answer::Correct;
}

// The command is no switch. With edit mode already on it shows its dialog again, and a wrong
// password, a Cancel or Esc does not lock the panel; the new watch counts just this second dialog.
void TestEditMode::commandAsksAgainInEditMode()
{
    QFETCH(Answer, answer);
    unlock();
    UnlockAnswer watch(answer);
    m_f->runEditCommand(watch);
    QCOMPARE(watch.dialogs(), 1);
    verifyEditMode(true);
    // And editing still works.
    m_f->perform(u"DBEdit1"_qs, { u"click"_qs, u"key:End"_qs, u"type:X"_qs, u"nav:Post"_qs });
    QCOMPARE(m_f->stored(u"title"_qs, 1), title1 + u'X');
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());
}

// --- Locked ---

void TestEditMode::lockedPanelChangesNothing_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QStringList>("inputs");

    QTest::newRow("ASCII typing") << u"DBEdit1"_qs << QStringList { "click", "type:abc" };
    QTest::newRow("Chinese typing") << u"DBEdit1"_qs << QStringList { "click", "type:新标题" };
    QTest::newRow("input method") << u"DBEdit1"_qs << QStringList { "click", "ime:中文" };
    QTest::newRow("typing over a selection") << u"DBEdit3"_qs << QStringList { "focus", "type:GB" };
    QTest::newRow("Ctrl+V") << u"DBEdit3"_qs << QStringList { "click", "key:Ctrl+V" };
    // A read-only field can still let the text reach the clipboard. The clipboard comparison at
    // the end of the test is there for this row.
    QTest::newRow("Ctrl+X") << u"DBEdit3"_qs << QStringList { "click", "key:Ctrl+A", "key:Ctrl+X" };
    QTest::newRow("Backspace") << u"DBEdit6"_qs
                               << QStringList { "click", "key:End", "key:Backspace" };
    QTest::newRow("Delete") << u"DBEdit4"_qs << QStringList { "click", "key:Delete" };
    QTest::newRow("combo box typing") << u"DBComboBox2"_qs << QStringList { "click", "type:国家" };
    QTest::newRow("combo box arrow") << u"DBComboBox1"_qs << QStringList { "click", "key:Down" };
    // The same choice stores 标准 in inputPostsWithoutLeaving, so this row shows that the lock stops
    // it and not a choice without effect.
    QTest::newRow("combo box list choice") << u"DBComboBox1"_qs << QStringList { "choose:3" };
    QTest::newRow("check box click") << u"DBCheckBox1"_qs << QStringList { "click" };
    QTest::newRow("check box Space") << u"DBCheckBox1"_qs << QStringList { "focus", "key:Space" };
}

void TestEditMode::lockedPanelChangesNothing()
{
    QFETCH(QString, editor);
    QFETCH(QStringList, inputs);

    // Both the screen and the table are recorded, since an input could change one without the
    // other.
    const QStringList shown = shownValues();
    const QList<QStringList> rows = m_f->storedRows();
    m_f->perform(editor, inputs);
    // Compared before the focus moves and again after it. The first comparison catches text that
    // changes on the screen and is put back on leaving, the second catches a change that happens
    // on leaving.
    QCOMPARE(shownValues(), shown);
    // Leaving the editor gives no message either.
    m_f->perform(u"DBEdit7"_qs, { u"click"_qs });
    QCOMPARE(shownValues(), shown);
    QCOMPARE(state(), State::Browse);
    QCOMPARE(QApplication::clipboard()->text(), clipboardText);
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());
    QCOMPARE(m_f->storedRows(), rows);
}

// --- Edit mode ---

void TestEditMode::inputPostsWithoutLeaving_data()
{
    QTest::addColumn<int>("entry"); // the current entry: 1, 2 or 3
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("column");
    // The column's content as stored() returns it. A NULL comes back as <NULL>, which keeps an
    // emptied date apart from an emptied text.
    QTest::addColumn<QString>("value");

    QTest::newRow("title, typed") << 1 << u"DBEdit1"_qs
                                  << QStringList { "click", "key:Ctrl+A", "type:新标题 v2" }
                                  << u"title"_qs << u"新标题 v2"_qs;
    QTest::newRow("title, input method")
        << 1 << u"DBEdit1"_qs << QStringList { "click", "key:End", "ime:（修订）" } << u"title"_qs
        << title1 + u"（修订）"_qs;
    QTest::newRow("number, pasted")
        << 2 << u"DBEdit3"_qs << QStringList { "click", "key:Ctrl+A", "key:Ctrl+V" }
        << u"publish_No"_qs << clipboardText;
    // An emptied text field stores an empty text, not NULL.
    QTest::newRow("number, cut") << 1 << u"DBEdit3"_qs
                                 << QStringList { "click", "key:Ctrl+A", "key:Ctrl+X" }
                                 << u"publish_No"_qs << QString(u""_qs);
    QTest::newRow("publisher, Backspace")
        << 1 << u"DBEdit6"_qs << QStringList { "click", "key:End", "key:Backspace" }
        << u"publisher"_qs << u"全国人大常委"_qs;
    // The date is typed without leading zeros and expected in the table's form: 2024/3/5 becomes
    // 2024-03-05.
    QTest::newRow("date") << 1 << u"DBEdit4"_qs
                          << QStringList { "click", "key:Ctrl+A", "type:2024/3/5" }
                          << u"Date_publish"_qs << u"2024-03-05"_qs;
    QTest::newRow("date on an entry without one")
        << 3 << u"DBEdit7"_qs << QStringList { "click", "type:2025/1/31" } << u"date_invalide"_qs
        << u"2025-01-31"_qs;
    QTest::newRow("date emptied") << 1 << u"DBEdit5"_qs
                                  << QStringList { "click", "key:Ctrl+A", "key:Delete" }
                                  << u"Date_Valid"_qs << u"<NULL>"_qs;
    QTest::newRow("type1, list choice")
        << 1 << u"DBComboBox1"_qs << QStringList { "choose:3" } << u"type1"_qs << u"标准"_qs;
    // Two typed characters are enough: the box completes 国家 to the list entry 国家标准, and the
    // completed text is what gets posted. The next row types a text that the list lacks, and it is
    // stored as typed.
    QTest::newRow("type2, completed")
        << 1 << u"DBComboBox2"_qs << QStringList { "click", "key:Ctrl+A", "type:国家" }
        << u"type2"_qs << u"国家标准"_qs;
    QTest::newRow("type2, outside the list")
        << 2 << u"DBComboBox2"_qs << QStringList { "click", "key:Ctrl+A", "type:企业标准" }
        << u"type2"_qs << u"企业标准"_qs;
    // The three rows for Valid start from different values: entry 1 is ticked, entry 2 is not,
    // entry 3 has none. One input turns these into 0, 1 and 1.
    QTest::newRow("Valid cleared by Space")
        << 1 << u"DBCheckBox1"_qs << QStringList { "focus", "key:Space" } << u"Valid"_qs << u"0"_qs;
    QTest::newRow("Valid ticked by a click")
        << 2 << u"DBCheckBox1"_qs << QStringList { "click" } << u"Valid"_qs << u"1"_qs;
    QTest::newRow("Valid ticked from no value")
        << 3 << u"DBCheckBox1"_qs << QStringList { "click" } << u"Valid"_qs << u"1"_qs;
}

void TestEditMode::inputPostsWithoutLeaving()
{
    QFETCH(int, entry);
    QFETCH(QString, editor);
    QFETCH(QStringList, inputs);
    QFETCH(QString, column);
    QFETCH(QString, value);

    unlock();
    // Entry 1 is current after start-up, so entry 3 takes two presses of Next and entry 1 takes
    // none.
    for (int i = 1; i < entry; ++i)
        m_f->perform(editor, { u"nav:Next"_qs });
    const QString before = m_f->stored(column, entry);
    // The other rows are kept whole, to show later that the post wrote to one entry. The list
    // counts from zero, so entry 2 is taken out at index 1.
    QList<QStringList> others = m_f->storedRows();
    others.removeAt(entry - 1);

    // No Edit button: the first input starts the editing.
    m_f->perform(editor, inputs);
    // The input has opened the edit, but the table still holds the old value: nothing is written
    // before Post.
    QCOMPARE(state(), State::Edit);
    QCOMPARE(m_f->stored(column, entry), before);

    // Taken after the input and before Post, so the comparison below shows that pressing a
    // navigator button leaves the focus in the editor.
    QWidget *focused = QApplication::focusWidget();
    m_f->perform(editor, { u"nav:Post"_qs });
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());
    QCOMPARE(state(), State::Browse);
    QCOMPARE(QApplication::focusWidget(), focused);
    QCOMPARE(m_f->stored(column, entry), value);
    QList<QStringList> rows = m_f->storedRows();
    rows.removeAt(entry - 1);
    QCOMPARE(rows, others);
}

void TestEditMode::nextPostsOnlyAChange_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<bool>("changed");

    QTest::newRow("Edit, typed, Next")
        << QStringList { "click", "nav:Edit", "key:End", "type:（修订）" } << true;
    QTest::newRow("typed, Next") << QStringList { "click", "key:End", "type:（修订）" } << true;
    QTest::newRow("Edit, Next") << QStringList { "click", "nav:Edit" } << false;
    QTest::newRow("typed, Esc, Next")
        << QStringList { "click", "key:End", "type:（修订）", "key:Escape" } << false;
}

// Next posts an entry only if a value differs. The expected title tells the cases apart: the typed
// one where something changed, and the other user's where nothing did, because a needless write
// would have replaced it or failed.
void TestEditMode::nextPostsOnlyAChange()
{
    QFETCH(QStringList, inputs);
    QFETCH(bool, changed);

    unlock();
    m_f->perform(u"DBEdit1"_qs, inputs);
    // True for all four rows, also after Esc: it takes back the typed text but does not end the
    // edit, so Next still has an open edit to close.
    QCOMPARE(state(), State::Edit);
    // Without a change any write would meet this title: an error, or the old
    // title back in place.
    const QString otherTitle = u"另一用户的标题"_qs;
    // Left out for the changed rows, where the post would no longer find the old title and would
    // be refused, as the row "the same field" of changeByAnotherUser shows.
    if (!changed)
        TestSupport::exec(m_f->backend,
            u"UPDATE law_regulations SET title = '%1' WHERE Id = 1"_qs.arg(otherTitle));

    m_f->perform(u"DBEdit1"_qs, { u"nav:Next"_qs });
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());
    QCOMPARE(state(), State::Browse);
    QCOMPARE(shownTitle(), title2);
    QCOMPARE(m_f->stored(u"title"_qs, 1), changed ? title1 + u"（修订）"_qs : otherTitle);
    QCOMPARE(m_f->storedRows().size(), 3);
}

void TestEditMode::insertAndTheFocus_data()
{
    QTest::addColumn<bool>("editorFocused"); // else the grid has the focus at Insert
    QTest::addColumn<QStringList>("titles");

    // The untouched new entry goes when the grid loses the focus: the typing
    // changes the entry that was current before.
    QTest::newRow("grid focused") << false << QStringList { title1 + u"新"_qs, title2, title3 };
    QTest::newRow("editor focused") << true << QStringList { title1, title2, title3, u"新"_qs };
}

// Pressing Insert does not move the focus, so what had it before decides what the click into
// DBEdit1 does. From the grid the click takes the focus away and the new entry is dropped: Browse,
// title1 shown. From the editor itself nothing loses the focus, and the empty new entry stays in
// Insert.
void TestEditMode::insertAndTheFocus()
{
    QFETCH(bool, editorFocused);
    QFETCH(QStringList, titles);

    unlock();
    if (editorFocused)
        m_f->perform(u"DBEdit1"_qs, { u"click"_qs });
    else
        QVERIFY(gridHasFocus());
    m_f->perform(u"DBEdit1"_qs, { u"nav:Insert"_qs });
    QCOMPARE(state(), State::Insert);
    QCOMPARE(shownTitle(), QString());

    m_f->perform(u"DBEdit1"_qs, { u"click"_qs });
    QCOMPARE(state(), editorFocused ? State::Insert : State::Browse);
    QCOMPARE(shownTitle(), editorFocused ? QString() : title1);
    // The same keys serve both cases. After the drop they append to title1 and the table keeps
    // three rows; in the new entry they are the whole title and make a fourth.
    m_f->perform(u"DBEdit1"_qs, { u"key:End"_qs, u"type:新"_qs, u"nav:Post"_qs });
    QCOMPARE(CatchingApplication::takeErrors(), QStringList());
    QCOMPARE(state(), State::Browse);

    QStringList stored;
    for (const QStringList &row :
        TestSupport::query(m_f->backend, u"SELECT title FROM law_regulations ORDER BY Id"_qs))
        stored << row.value(0);
    QCOMPARE(stored, titles);
}

void TestEditMode::refusedPostKeepsTheTypedValues_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<bool>("correct"); // else cancel after the refusal

    QTest::newRow("editing, then Cancel") << false << false;
    QTest::newRow("editing, corrected and posted") << false << true;
    QTest::newRow("inserting, then Cancel") << true << false;
    QTest::newRow("inserting, corrected and posted") << true << true;
}

void TestEditMode::refusedPostKeepsTheTypedValues()
{
    QFETCH(bool, inserting);
    QFETCH(bool, correct);

    unlock();
    // Both databases refuse a second entry with the same title.
    TestSupport::exec(
        m_f->backend, u"CREATE UNIQUE INDEX law_regulations_title ON law_regulations (title)"_qs);
    // Read before anything is typed. The refused post and the later Cancel both have to leave the
    // table exactly like this.
    const QList<QStringList> rows = m_f->storedRows();

    // The click comes before Insert so that the editor has the focus. From the grid, the untouched
    // new entry would be dropped at the next click, as insertAndTheFocus shows.
    m_f->perform(u"DBEdit1"_qs, { u"click"_qs });
    if (inserting)
        m_f->perform(u"DBEdit1"_qs, { u"nav:Insert"_qs });
    // title2 belongs to entry 2, so the index refuses it. A second field is typed as well, to show
    // that the refusal keeps all the typed values and that the corrected post writes both.
    m_f->perform(u"DBEdit1"_qs, { u"key:Ctrl+A"_qs, u"type:"_qs + title2 });
    m_f->perform(
        u"DBEdit6"_qs, { u"click"_qs, u"key:Ctrl+A"_qs, u"type:某部门"_qs, u"nav:Post"_qs });

    const QStringList errors = CatchingApplication::takeErrors();
    QCOMPARE(errors.size(), 1);
    // The two backends word the refusal differently, so only the word they share is looked for, in
    // any case.
    QVERIFY2(
        errors.first().contains(u"unique"_qs, Qt::CaseInsensitive), qPrintable(errors.first()));
    QCOMPARE(state(), inserting ? State::Insert : State::Edit);
    QCOMPARE(shownTitle(), title2);
    QCOMPARE(m_f->child<DBEdit>(u"DBEdit6"_qs)->text(), u"某部门"_qs);
    QCOMPARE(m_f->storedRows(), rows);

    if (correct) {
        m_f->perform(
            u"DBEdit1"_qs, { u"click"_qs, u"key:End"_qs, u"type:（新）"_qs, u"nav:Post"_qs });
        QCOMPARE(CatchingApplication::takeErrors(), QStringList());
        QCOMPARE(state(), State::Browse);
        // The refused insert may have used up a key: find the row by its title.
        const QList<QStringList> posted = TestSupport::query(m_f->backend,
            u"SELECT Id, publisher FROM law_regulations WHERE title = '%1'"_qs.arg(
                title2 + u"（新）"_qs));
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().value(1), u"某部门"_qs);
        // A corrected edit has to land in the entry it began with, Id 1. For an insert only the
        // number of rows is fixed: four and not three.
        if (!inserting)
            QCOMPARE(posted.first().value(0), u"1"_qs);
        QCOMPARE(m_f->storedRows().size(), inserting ? 4 : 3);
    } else {
        m_f->perform(u"DBEdit1"_qs, { u"nav:Cancel"_qs });
        QCOMPARE(CatchingApplication::takeErrors(), QStringList());
        QCOMPARE(state(), State::Browse);
        // Also holds for the insert: Cancel drops the new entry and the panel shows entry 1 again,
        // with the values from before the typing.
        QCOMPARE(shownTitle(), title1);
        QCOMPARE(m_f->child<DBEdit>(u"DBEdit6"_qs)->text(), publisher1);
        QCOMPARE(m_f->storedRows(), rows);
    }
}

void TestEditMode::invalidDateStopsThePost_data()
{
    QTest::addColumn<QString>("leave");
    QTest::newRow("Post") << u"nav:Post"_qs;
    QTest::newRow("Next") << u"nav:Next"_qs;
    // The editor refuses the focus, and the press stops with its one message.
    QTest::newRow("a click on another line") << u"grid:1"_qs;
}

void TestEditMode::invalidDateStopsThePost()
{
    QFETCH(QString, leave);

    unlock();
    const QList<QStringList> rows = m_f->storedRows();
    // A valid change to the title comes first. It gives Post and Next something to write, so the
    // unchanged table shows that the bad date held back the whole entry and not just its own
    // field.
    m_f->perform(u"DBEdit1"_qs, { u"click"_qs, u"key:End"_qs, u"type:改"_qs });
    {
        // Boxes with their own event loop, as the program shows them.
        ModalWatch boxes;
        CatchingApplication::instance()->showsBoxes = true;
        // The guard switches the boxes off even when the comparison below fails and returns early,
        // so that no later test meets a real box.
        const auto noBoxes
            = qScopeGuard([] { CatchingApplication::instance()->showsBoxes = false; });
        m_f->perform(u"DBEdit4"_qs, { u"click"_qs, u"key:Ctrl+A"_qs, u"type:xx"_qs, leave });
        QCOMPARE(boxes.boxTexts(), QStringList { u"'xx' is not a valid date"_qs });
    }

    // One text in the box and the same one in the error list: the message was raised once,
    // although both the leaving of the editor and the post could have complained.
    QCOMPARE(CatchingApplication::takeErrors(), QStringList { u"'xx' is not a valid date"_qs });
    // The focus may come back only once events have been handled, so this waits for it, for up to
    // a second.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), m_f->edit("DBEdit4"), 1000);
    // Neither the post nor the move happened.
    QCOMPARE(state(), State::Edit);
    QCOMPARE(shownTitle(), title1 + u"改"_qs);
    QCOMPARE(m_f->child<DBEdit>(u"DBEdit4"_qs)->text(), u"xx"_qs);
    QCOMPARE(m_f->storedRows(), rows);
}

void TestEditMode::changeByAnotherUser_data()
{
    QTest::addColumn<QString>("otherColumn");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("publisher");

    const QString theirs = u"另一用户的值"_qs;
    const QString mine = u"我的标题"_qs;
    // The window read entry 1 before the other user wrote to it. A post that changes the title
    // looks for the title it had read, finds no such row and reports that, so their value stays.
    QTest::newRow("the same field")
        << u"title"_qs << QStringList { Messages::rowNotFoundForUpdate() } << theirs << publisher1;
    // Only the typed field is written: the other change stays.
    QTest::newRow("another field") << u"publisher"_qs << QStringList() << mine << theirs;
}

void TestEditMode::changeByAnotherUser()
{
    QFETCH(QString, otherColumn);
    QFETCH(QStringList, errors);
    QFETCH(QString, title);
    QFETCH(QString, publisher);

    unlock();
    // The literal has to stay equal to theirs in the data function. The update comes after
    // unlock() and before the typing, so the window still holds the earlier values when it posts.
    TestSupport::exec(m_f->backend,
        u"UPDATE law_regulations SET %1 = '另一用户的值' WHERE Id = 1"_qs.arg(otherColumn));
    m_f->perform(
        u"DBEdit1"_qs, { u"click"_qs, u"key:Ctrl+A"_qs, u"type:我的标题"_qs, u"nav:Post"_qs });

    QCOMPARE(CatchingApplication::takeErrors(), errors);
    // A refused post leaves the entry in Edit with the typed text, while an accepted one returns
    // to Browse.
    QCOMPARE(state(), errors.isEmpty() ? State::Browse : State::Edit);
    QCOMPARE(m_f->stored(u"title"_qs, 1), title);
    QCOMPARE(m_f->stored(u"publisher"_qs, 1), publisher);
}

TORVENNA_TEST_MAIN(TestEditMode)
#include "tst_editmode.moc"
