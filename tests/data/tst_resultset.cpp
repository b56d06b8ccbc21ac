#include "catalogue.h"
#include "data/dataerror.h"
#include "data/field.h"
#include "data/valueformat.h"

#include <QMap>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <utility>

using State = ResultSet::State;

class TestResultSet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void openReadsEveryRowAndField();
    void moves_data();
    void moves();
    void booleanValueAgreesWithItsText_data();
    void booleanValueAgreesWithItsText();
    void searchPatterns_data();
    void searchPatterns();
    void emptyResult();
    void ownMessages();
    void editPostWritesOnlyChangedFields();
    void settlingOnMove();
    void insertPostThenChangeAndDelete();
    void insertWithoutValues();
    void cancelRestores();
    void refusedPostKeepsTypedValues();
    void concurrentChangeIsNotOverwritten();
    void writeToOneOfTwoEqualRowsIsRefused();
    void deletePositions();
    void closeAndNewQueryDropPendingChange();
    void withoutUpdateTableNothingIsWritten();
    void localOrder();
    void localOrderFollowsChanges();
    void bookmarksAndDisableControls();
    void recordUpdateAndAutoEdit();
    void eachOperationSaysWhatItChanged_data();
    void eachOperationSaysWhatItChanged();
    void onlyAnUntouchedInsertIsDropped_data();
    void onlyAnUntouchedInsertIsDropped();
    void cellsGiveTheDriversText();
    void longValuesAreReadWhole();
    void readingTellsItsProgress();
    void bookmarksLastAsLongAsTheirRow_data()
    {
        TestSupport::addBackendColumn(), TestSupport::addBackendRows();
    }
    void bookmarksLastAsLongAsTheirRow();
    void typedValuesAreWrittenAndCheckedAsRead_data();
    void typedValuesAreWrittenAndCheckedAsRead();
};

void TestResultSet::initTestCase_data()
{
    TestSupport::addBackendColumn();
    TestSupport::addBackendRows();
}

void TestResultSet::openReadsEveryRowAndField()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend);
    QSignalSpy changed(&c.source, &DataSource::rowsReset);
    c.query->open();
    QCOMPARE(c.query->state(), State::Browse);
    QCOMPARE(c.query->recordCount(), 5);
    QCOMPARE(c.query->recNo(), 1);
    QVERIFY(c.query->bof());
    QVERIFY(!c.query->eof());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(c.query->fieldCount(), 12);

    struct Expected
    {
        const char *name;
        FieldType type;
        bool readOnly;
    };
    const Expected expected[] = {
        { "Id", FieldType::AutoInc, true },
        { "title", FieldType::String, false },
        { "publish_No", FieldType::String, false },
        { "Date_publish", FieldType::Date, false },
        { "Date_Valid", FieldType::Date, false },
        { "publisher", FieldType::String, false },
        { "Valid", FieldType::Boolean, false },
        { "url", FieldType::String, false },
        { "date_invalide", FieldType::Date, false },
        { "type1", FieldType::String, false },
        { "type2", FieldType::String, false },
        { "media", FieldType::String, false },
    };
    for (const Expected &e : expected) {
        Field *f = c.query->fieldByName(QString::fromLatin1(e.name).toUpper());
        QVERIFY2(f, e.name);
        QVERIFY2(f->dataType() == e.type, e.name);
        QCOMPARE(f->isReadOnly(), e.readOnly);
        QCOMPARE(f->canModify(), !e.readOnly);
    }
    QCOMPARE(c.query->fieldByName("title")->size(), 255);

    Field *title = c.query->fieldByName("title");
    Field *valid = c.query->fieldByName("Valid");
    Field *date = c.query->fieldByName("Date_publish");
    QCOMPARE(title->asString(), QStringLiteral("中华人民共和国安全生产法"));
    QVERIFY(valid->asBoolean());
    QCOMPARE(valid->displayText(), QStringLiteral("True"));
    QCOMPARE(date->asDate(), QDate(2021, 6, 10));
    QCOMPARE(c.query->fieldByName("Id")->asInteger(), 1);
    QCOMPARE(valid->displayText(1), QStringLiteral("False"));
    QVERIFY(valid->isNull(2));
    QCOMPARE(valid->displayText(2), QString());
    QVERIFY(!c.query->fieldByName("url")->isNull(1)); // empty, not NULL
    QVERIFY(c.query->fieldByName("url")->isNull(2));
}

void TestResultSet::moves_data()
{
    QTest::addColumn<QString>("ops");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<bool>("bof");
    QTest::addColumn<bool>("eof");
    const QList<std::tuple<const char *, const char *, int, bool, bool>> cases = {
        { "open", "", 1, true, false },
        { "next", "n", 2, false, false },
        { "prior at first", "p", 1, true, false },
        { "next then prior", "np", 1, false, false },
        { "last", "l", 5, false, true },
        { "next onto last", "lpn", 5, false, false },
        { "next past last", "lpnn", 5, false, true },
        { "first after last", "lf", 1, true, false },
        { "moveBy short forward", "m+9", 5, false, true },
        { "moveBy short backward", "nnm-9", 1, true, false },
        { "moveBy exact", "m+4", 5, false, false },
        { "recNo", "r3", 3, false, false },
        // Edit and Insert leave the flags; Post, Cancel and Delete clear them.
        { "edit keeps eof", "lne", 5, false, true },
        { "cancel clears eof", "lnex", 5, false, false },
        { "post clears eof", "lnewo", 5, false, false },
        { "insert keeps bof", "pi", -1, true, false },
        { "cancelled insert clears bof", "pix", 1, false, false },
        { "posted insert clears bof", "piwo", 1, false, false },
        { "delete clears bof", "pd", 1, false, false },
        { "delete at eof clears it", "lnd", 4, false, false },
    };
    for (const auto &[name, ops, recNo, bof, eof] : cases)
        QTest::newRow(name) << QString::fromLatin1(ops) << recNo << bof << eof;
}

void TestResultSet::moves()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QString, ops);
    Catalogue c(backend);
    c.query->open();
    for (qsizetype i = 0; i < ops.size(); ++i) {
        switch (ops[i].toLatin1()) {
        case 'n':
            c.query->next();
            break;
        case 'p':
            c.query->prior();
            break;
        case 'f':
            c.query->first();
            break;
        case 'l':
            c.query->last();
            break;
        case 'm':
            c.query->moveBy(ops.mid(i + 1).toInt());
            i = ops.size();
            break;
        case 'r':
            c.query->setRecNo(ops.mid(i + 1).toInt());
            i = ops.size();
            break;
        case 'e':
            c.query->edit();
            break;
        case 'i':
            c.query->insert();
            break;
        case 'w':
            c.query->fieldByName("media")->setText(QStringLiteral("written"));
            break;
        case 'o':
            c.query->post();
            break;
        case 'x':
            c.query->cancel();
            break;
        case 'd':
            c.query->deleteRecord();
            break;
        }
    }
    QTEST(c.query->recNo(), "recNo");
    QTEST(c.query->bof(), "bof");
    QTEST(c.query->eof(), "eof");
}

void TestResultSet::booleanValueAgreesWithItsText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("value");
    // SQLite keeps such words as they are written; PostgreSQL reads them as booleans.
    const QList<std::tuple<const char *, bool>> cases = {
        { "'true'", true },
        { "'t'", true },
        { "'yes'", true },
        { "'1'", true },
        { "'false'", false },
        { "'no'", false },
        { "'0'", false },
    };
    for (const auto &[stored, value] : cases)
        QTest::newRow(stored) << QString::fromLatin1(stored) << value;
}

void TestResultSet::booleanValueAgreesWithItsText()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QString, stored);
    QFETCH(bool, value);
    Catalogue c(backend);
    TestSupport::exec(c.backend,
        QStringLiteral("UPDATE law_regulations SET Valid = %1 WHERE Id = 1").arg(stored));
    c.query->open();
    // PostgreSQL returns the changed row last.
    while (c.query->fieldByName("Id")->asInteger() != 1 && !c.query->eof())
        c.query->next();
    Field *valid = c.query->fieldByName("Valid");
    QCOMPARE(valid->displayText(), value ? QStringLiteral("True") : QStringLiteral("False"));
    QCOMPARE(valid->asBoolean(), value);
    QCOMPARE(valid->value(), QVariant(value));
}

void TestResultSet::searchPatterns_data()
{
    QTest::addColumn<QString>("column"); // searched for the text anywhere; none: every row
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("titles");
    const QString law = QStringLiteral("中华人民共和国安全生产法");
    const QString rule = QStringLiteral("安全评价通则");
    const QString odd = QStringLiteral("It's 100% safe_ish");
    const QString blanks = QStringLiteral("  blanks");
    const QString fire = QStringLiteral("消防法");
    const QString title = QStringLiteral("title");
    const QString number = QStringLiteral("publish_No");
    const QList<std::tuple<const char *, QString, QString, QStringList>> cases = {
        { "all entries", QString(), QString(), { law, rule, odd, blanks, fire } },
        { "chinese", title, QStringLiteral("安全"), { law, rule } },
        { "quote is a quote", title, QStringLiteral("It's"), { odd } },
        { "quote and sql", title, QStringLiteral("' OR '1'='1"), {} },
        { "percent is a wildcard", title, QStringLiteral("1%s"), { odd } },
        { "underscore is a wildcard", title, QStringLiteral("安_评"), { rule } },
        { "blanks only", title, QStringLiteral("  "), { blanks } },
        { "no match", title, QStringLiteral("不存在"), {} },
        { "number", number, QStringLiteral("主席令"), { law, fire } },
        { "number with underscore", number, QStringLiteral("B 1_2"), { odd } },
    };
    for (const auto &[name, column, text, titles] : cases)
        QTest::newRow(name) << column << text << titles;
}

void TestResultSet::searchPatterns()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QStringList, titles);
    Catalogue c(backend);
    // The text is a bound parameter, as the main window's searches pass it.
    if (column.isEmpty())
        TestSupport::selectCatalogue(*c.query);
    else
        TestSupport::selectCatalogue(*c.query, column + u" like ?"_qs, { u'%' + text + u'%' });
    c.query->open();
    QStringList found;
    for (int p = 0; p < c.query->recordCount(); ++p)
        found << c.query->fieldByName("title")->asString(p);
    QCOMPARE(found, titles);
    QCOMPARE(c.query->recNo(), titles.isEmpty() ? -1 : 1);
    QCOMPARE(c.titleOf(3), QStringLiteral("It's 100% safe_ish")); // nothing was changed
}

void TestResultSet::emptyResult()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend);
    TestSupport::selectCatalogue(*c.query, u"title like ?"_qs, { u"%不存在%"_qs });
    c.query->open();
    QVERIFY(c.query->isActive());
    QVERIFY(c.query->isEmpty());
    QCOMPARE(c.query->recordCount(), 0);
    QCOMPARE(c.query->recNo(), -1);
    QVERIFY(c.query->bof() && c.query->eof());
    QVERIFY(c.query->fieldByName("title")->isNull());
    QCOMPARE(c.query->positionCount(), 0);
    QCOMPARE(errorOf([&] { c.query->deleteRecord(); }),
        QStringLiteral("ADOQuery1: Cannot perform this operation on an empty dataset"));
    c.query->next();
    QVERIFY(c.query->bof() && c.query->eof());

    c.query->edit(); // no rows: edit inserts
    QCOMPARE(c.query->state(), State::Insert);
    QCOMPARE(c.query->positionCount(), 1);
    QCOMPARE(c.query->currentPosition(), 0);
    QVERIFY(c.query->bof() && c.query->eof());
    c.query->fieldByName("title")->setText(QStringLiteral("新条目"));
    c.query->post();
    QCOMPARE(c.query->recordCount(), 1);
    QVERIFY(!c.query->bof() && !c.query->eof());
    QCOMPARE(c.column("SELECT COUNT(*) FROM law_regulations WHERE title = '新条目'"),
        QStringList { "1" });
}

void TestResultSet::ownMessages()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend);
    const QString closed
        = QStringLiteral("ADOQuery1: Cannot perform this operation on a closed dataset");
    QCOMPARE(errorOf([&] { c.query->next(); }), closed);
    QCOMPARE(errorOf([&] { c.query->deleteRecord(); }), closed);
    QCOMPARE(errorOf([&] { c.query->setSort("[Id]"); }), closed);
    QCOMPARE(errorOf([&] { c.query->edit(); }), closed);
    c.query->open();
    QCOMPARE(errorOf([&] { c.query->fieldByName("nope"); }),
        QStringLiteral("ADOQuery1: Field 'nope' not found"));
    QCOMPARE(errorOf([&] { c.query->fieldByName("title")->setText("x"); }),
        QStringLiteral("ADOQuery1: Dataset not in edit or insert mode"));
    c.query->edit();
    QCOMPARE(errorOf([&] { c.query->fieldByName("Id")->setText("7"); }),
        QStringLiteral("Field '%1' cannot be modified")
            .arg(c.query->fieldByName("Id")->fieldName()));
    QCOMPARE(errorOf([&] { c.query->fieldByName("Date_publish")->setText("2021-13-45x"); }),
        QStringLiteral("'2021-13-45x' is not a valid date"));
    QVERIFY(!c.query->isModified());
    c.query->fieldByName("Date_publish")->setText(QString());
    QVERIFY(c.query->fieldByName("Date_publish")->isNull());
    c.query->fieldByName("media")->setText(QString());
    QVERIFY(!c.query->fieldByName("media")->isNull()); // empty text, not NULL
}

void TestResultSet::editPostWritesOnlyChangedFields()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend);
    c.query->open();
    c.query->next();
    c.query->edit();
    QCOMPARE(c.query->state(), State::Edit);
    QVERIFY(!c.query->bof() && !c.query->eof());
    // Another user changes a field this edit does not touch.
    TestSupport::exec(c.backend, "UPDATE law_regulations SET media = 'other' WHERE Id = 2");
    c.query->fieldByName("title")->setText(QStringLiteral("安全评价通则（修订）"));
    c.query->fieldByName("Valid")->setAsBoolean(true);
    c.query->fieldByName("Date_publish")->setAsDate(QDate(2020, 2, 29));
    QCOMPARE(c.query->fieldByName("title")->asString(), QStringLiteral("安全评价通则（修订）"));
    c.query->post();
    QCOMPARE(c.query->state(), State::Browse);
    QCOMPARE(c.query->recNo(), 2);
    QCOMPARE(c.query->fieldByName("title")->asString(), QStringLiteral("安全评价通则（修订）"));
    const QList<QStringList> rows = TestSupport::query(
        c.backend, "SELECT title, Valid, Date_publish, media FROM law_regulations WHERE Id = 2");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0], QStringLiteral("安全评价通则（修订）"));
    QCOMPARE(rows[0][1], QStringLiteral("1"));
    QCOMPARE(rows[0][2], QStringLiteral("2020-02-29"));
    QCOMPARE(rows[0][3], QStringLiteral("other"));
    QCOMPARE(c.titleOf(1), QStringLiteral("中华人民共和国安全生产法"));
}

void TestResultSet::settlingOnMove()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend);
    c.query->open();
    // Unchanged: the edit ends silently and nothing is written.
    c.query->edit();
    TestSupport::exec(
        c.backend, "UPDATE law_regulations SET title = 'changed elsewhere' WHERE Id = 1");
    c.query->next();
    QCOMPARE(c.query->state(), State::Browse);
    QCOMPARE(c.query->recNo(), 2);
    QCOMPARE(c.titleOf(1), QStringLiteral("changed elsewhere"));
    // Changed (even to the same value): posted before the move.
    c.query->edit();
    c.query->fieldByName("publisher")->setText(QStringLiteral("应急管理部"));
    c.query->last();
    QCOMPARE(c.query->recNo(), 5);
    QCOMPARE(c.column("SELECT publisher FROM law_regulations WHERE Id = 2"),
        QStringList { QStringLiteral("应急管理部") });
}

void TestResultSet::insertPostThenChangeAndDelete()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend);
    c.query->open();
    c.query->setRecNo(3);
    c.query->insert();
    QCOMPARE(c.query->state(), State::Insert);
    QCOMPARE(c.query->recNo(), -1);
    QCOMPARE(c.query->currentPosition(), 2); // before the current record
    QCOMPARE(c.query->positionCount(), 6);
    QCOMPARE(c.query->recNoAt(0), -1);
    QVERIFY(c.query->fieldByName("title")->isNull());
    QCOMPARE(c.query->fieldByName("title")->asString(3), QStringLiteral("It's 100% safe_ish"));
    c.query->fieldByName("title")->setText(QStringLiteral("特种设备安全法"));
    c.query->fieldByName("Date_Valid")->setAsDate(QDate(2014, 1, 1));
    c.query->fieldByName("Valid")->setAsBoolean(false);
    c.query->post();
    QCOMPARE(c.query->state(), State::Browse);
    QCOMPARE(c.query->recNo(), 3);
    QCOMPARE(c.query->recordCount(), 6);
    const int id = c.query->fieldByName("Id")->asInteger();
    QCOMPARE(id, 6); // the key is read back
    QCOMPARE(c.titleOf(6), QStringLiteral("特种设备安全法"));
    QCOMPARE(c.column("SELECT Valid FROM law_regulations WHERE Id = 6"), QStringList { "0" });

    // The new row can be changed and deleted in the same run.
    c.query->edit();
    c.query->fieldByName("title")->setText(QStringLiteral("中华人民共和国特种设备安全法"));
    c.query->post();
    QCOMPARE(c.titleOf(6), QStringLiteral("中华人民共和国特种设备安全法"));
    c.query->deleteRecord();
    QCOMPARE(c.titleOf(6), QStringLiteral("<none>"));
    QCOMPARE(c.query->recordCount(), 5);
    QCOMPARE(c.query->recNo(), 3);
    QCOMPARE(c.query->fieldByName("Id")->asInteger(), 3);
}

void TestResultSet::insertWithoutValues()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend);
    c.query->open();
    c.query->insert();
    c.query->post(); // nothing typed: a row with no values given
    QCOMPARE(c.column("SELECT COUNT(*) FROM law_regulations"), QStringList { "6" });
    QCOMPARE(c.query->fieldByName("Id")->asInteger(), 6);
    QVERIFY(c.query->fieldByName("title")->isNull());

    // Moving off an untouched new entry drops it.
    c.query->insert();
    c.query->next();
    QCOMPARE(c.query->state(), State::Browse);
    QCOMPARE(c.column("SELECT COUNT(*) FROM law_regulations"), QStringList { "6" });
}

void TestResultSet::cancelRestores()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend);
    c.query->open();
    c.query->setRecNo(2);
    c.query->edit();
    c.query->fieldByName("title")->setText(QStringLiteral("changed"));
    c.query->cancel();
    QCOMPARE(c.query->fieldByName("title")->asString(), QStringLiteral("安全评价通则"));
    QCOMPARE(c.query->recNo(), 2);
    c.query->insert();
    c.query->fieldByName("title")->setText(QStringLiteral("new"));
    c.query->cancel();
    QCOMPARE(c.query->recordCount(), 5);
    QCOMPARE(c.query->recNo(), 2);
    QCOMPARE(c.column("SELECT COUNT(*) FROM law_regulations"), QStringList { "5" });
    // Delete while inserting cancels and touches no row.
    c.query->insert();
    c.query->deleteRecord();
    QCOMPARE(c.query->state(), State::Browse);
    QCOMPARE(c.query->recordCount(), 5);
    QCOMPARE(c.column("SELECT COUNT(*) FROM law_regulations"), QStringList { "5" });
}

void TestResultSet::refusedPostKeepsTypedValues()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend);
    if (c.backend.isPostgres)
        TestSupport::exec(c.backend,
            "ALTER TABLE law_regulations ADD CONSTRAINT no_refuse "
            "CHECK (title <> 'refuse')");
    else
        for (const char *event : { "UPDATE", "INSERT" })
            TestSupport::exec(c.backend,
                QStringLiteral("CREATE TRIGGER no_refuse_%1 BEFORE %1 ON law_regulations "
                               "WHEN NEW.title = 'refuse' BEGIN SELECT RAISE(ABORT, "
                               "'refused title'); END")
                    .arg(QLatin1String(event)));
    c.query->open();
    c.query->edit();
    c.query->fieldByName("title")->setText(QStringLiteral("refuse"));
    c.query->fieldByName("media")->setText(QStringLiteral("typed"));
    QString message;
    try {
        c.query->post();
    } catch (const OdbcError &e) {
        message = e.message();
    }
    QVERIFY2(message.contains(c.backend.isPostgres ? "no_refuse" : "refused title"),
        qPrintable(message));
    QVERIFY(!message.endsWith(u'.') && !message.endsWith(u'\n'));
    QVERIFY(!message.startsWith("ADOQuery1"));
    QCOMPARE(c.query->state(), State::Edit);
    QCOMPARE(c.query->fieldByName("title")->asString(), QStringLiteral("refuse"));
    QCOMPARE(c.query->fieldByName("media")->asString(), QStringLiteral("typed"));
    // A move wants to post too, fails the same way and does not happen.
    QVERIFY(!errorOf([&] { c.query->next(); }).isEmpty());
    QCOMPARE(c.query->currentPosition(), 0);
    QCOMPARE(c.query->state(), State::Edit);
    c.query->cancel();
    QCOMPARE(c.query->fieldByName("title")->asString(), QStringLiteral("中华人民共和国安全生产法"));
    QCOMPARE(c.query->fieldByName("media")->asString(), QStringLiteral("电子版"));
    QCOMPARE(c.titleOf(1), QStringLiteral("中华人民共和国安全生产法"));

    // The same for an insert: the new record stays with its values.
    c.query->insert();
    c.query->fieldByName("title")->setText(QStringLiteral("refuse"));
    QVERIFY(!errorOf([&] { c.query->post(); }).isEmpty());
    QCOMPARE(c.query->state(), State::Insert);
    QCOMPARE(c.query->fieldByName("title")->asString(), QStringLiteral("refuse"));
}

void TestResultSet::concurrentChangeIsNotOverwritten()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend);
    c.query->open();
    c.query->edit();
    TestSupport::exec(c.backend, "UPDATE law_regulations SET title = 'theirs' WHERE Id = 1");
    c.query->fieldByName("title")->setText(QStringLiteral("mine"));
    QCOMPARE(errorOf([&] { c.query->post(); }),
        QStringLiteral("Row cannot be located for updating. Some values may have been "
                       "changed since it was last read"));
    QCOMPARE(c.query->state(), State::Edit);
    QCOMPARE(c.query->fieldByName("title")->asString(), QStringLiteral("mine"));
    QCOMPARE(c.titleOf(1), QStringLiteral("theirs"));
    c.query->cancel();

    TestSupport::exec(c.backend, "DELETE FROM law_regulations WHERE Id = 2");
    c.query->next();
    QCOMPARE(errorOf([&] { c.query->deleteRecord(); }),
        QStringLiteral("Row cannot be located for deletion. Some values may have been "
                       "changed since it was last read"));
    QCOMPARE(c.query->recordCount(), 5);
    QCOMPARE(c.query->recNo(), 2);
}

// Without a key a row is found by all its values: a row that has a twin
// cannot be told apart from it, so neither is changed.
void TestResultSet::writeToOneOfTwoEqualRowsIsRefused()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend, false);
    TestSupport::exec(c.backend, "DROP TABLE IF EXISTS keyless");
    TestSupport::exec(c.backend, "CREATE TABLE keyless (title VARCHAR(50), n INTEGER)");
    const auto dropTable = qScopeGuard([&] {
        c.query->close();
        TestSupport::exec(c.backend, "DROP TABLE keyless");
    });
    TestSupport::exec(
        c.backend, "INSERT INTO keyless (title, n) VALUES ('twin', 1), ('twin', 1), ('single', 2)");
    const auto table = [&] { return c.column("SELECT title FROM keyless ORDER BY title"); };
    const QStringList before { "single", "twin", "twin" };
    c.query->setSql(QStringLiteral("select * from keyless order by title desc"));
    c.query->setUpdateTable(QStringLiteral("keyless"));
    c.query->open();
    QCOMPARE(c.query->fieldByName("title")->text(), QStringLiteral("twin"));

    c.query->edit();
    c.query->fieldByName("title")->setText(QStringLiteral("renamed"));
    QCOMPARE(errorOf([&] { c.query->post(); }),
        QStringLiteral("Row cannot be located uniquely for updating: 2 rows of the table hold "
                       "the same values; nothing was changed"));
    QCOMPARE(c.query->state(), State::Edit);
    QCOMPARE(c.query->fieldByName("title")->text(), QStringLiteral("renamed"));
    QCOMPARE(table(), before);
    c.query->cancel();

    QCOMPARE(errorOf([&] { c.query->deleteRecord(); }),
        QStringLiteral("Row cannot be located uniquely for deletion: 2 rows of the table hold "
                       "the same values; nothing was changed"));
    QCOMPARE(c.query->recordCount(), 3);
    QCOMPARE(c.query->recNo(), 1);
    QCOMPARE(table(), before);

    // A row without a twin is written as usual, and so is a twin that no longer has one.
    c.query->last();
    c.query->edit();
    c.query->fieldByName("title")->setText(QStringLiteral("alone"));
    c.query->post();
    QCOMPARE(table(), (QStringList { "alone", "twin", "twin" }));
    c.query->deleteRecord();
    QCOMPARE(table(), (QStringList { "twin", "twin" }));
    // Another user leaves one of the two.
    TestSupport::exec(c.backend, "DELETE FROM keyless WHERE title = 'twin'");
    TestSupport::exec(c.backend, "INSERT INTO keyless (title, n) VALUES ('twin', 1)");
    c.query->first();
    c.query->edit();
    c.query->fieldByName("title")->setText(QStringLiteral("renamed"));
    c.query->post();
    QCOMPARE(table(), QStringList { "renamed" });
}

void TestResultSet::deletePositions()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend);
    c.query->open();
    c.query->setRecNo(2);
    c.query->deleteRecord();
    QCOMPARE(c.query->fieldByName("Id")->asInteger(), 3); // the next one
    QVERIFY(!c.query->bof() && !c.query->eof());
    c.query->last();
    c.query->deleteRecord();
    QCOMPARE(c.query->fieldByName("Id")->asInteger(), 4); // the one before the last
    QCOMPARE(
        c.column("SELECT Id FROM law_regulations ORDER BY Id"), (QStringList { "1", "3", "4" }));
    // Delete while editing takes the unposted change with the row.
    c.query->first();
    c.query->edit();
    c.query->fieldByName("title")->setText("gone");
    c.query->deleteRecord();
    QCOMPARE(c.query->state(), State::Browse);
    c.query->deleteRecord();
    c.query->deleteRecord();
    QVERIFY(c.query->isEmpty());
    QVERIFY(c.query->bof() && c.query->eof());
    QCOMPARE(c.column("SELECT COUNT(*) FROM law_regulations"), QStringList { "0" });
}

void TestResultSet::closeAndNewQueryDropPendingChange()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend);
    QList<State> states;
    const QMetaObject::Connection recording = QObject::connect(
        &c.source, &DataSource::stateChanged, &c.source, [&] { states << c.query->state(); });
    const auto stopRecording = qScopeGuard([&] { QObject::disconnect(recording); });
    c.query->open();
    c.query->edit();
    c.query->fieldByName("title")->setText("dropped");
    TestSupport::selectCatalogue(*c.query, u"title like ?"_qs, { u"%消防%"_qs });
    QCOMPARE(c.query->state(), State::Inactive);
    QCOMPARE(c.query->fieldCount(), 0);
    QCOMPARE(c.titleOf(1), QStringLiteral("中华人民共和国安全生产法"));
    c.query->open();
    QCOMPARE(c.query->recordCount(), 1);
    c.query->insert();
    c.query->fieldByName("title")->setText("dropped too");
    c.query->close();
    QCOMPARE(c.column("SELECT COUNT(*) FROM law_regulations"), QStringList { "5" });
    // Each closing goes straight from editing or inserting to closed, with no post between.
    QCOMPARE(states,
        (QList<State> { State::Browse, State::Edit, State::Inactive, State::Browse, State::Insert,
            State::Inactive }));
    // Rows added meanwhile appear only after the next open.
    TestSupport::exec(c.backend, "INSERT INTO law_regulations (title) VALUES ('消防条例')");
    c.query->open();
    QCOMPARE(c.query->recordCount(), 2);
}

void TestResultSet::withoutUpdateTableNothingIsWritten()
{
    TORVENNA_ONLY_ON(u"sqlite"_qs);
    Catalogue c(QStringLiteral("sqlite"));
    const QString title = c.titleOf(1);
    c.query->open();
    c.query->edit();
    c.query->fieldByName("title")->setText("dropped");
    c.query->setUpdateTable(QString()); // closes as a new query does
    QCOMPARE(c.query->state(), State::Inactive);
    QCOMPARE(c.titleOf(1), title);

    c.query->open();
    QCOMPARE(c.query->recordCount(), 5);
    QVERIFY(!c.query->canModify());
    QVERIFY(!c.query->fieldByName("title")->canModify());
    const QString refused = QStringLiteral("ADOQuery1: Cannot modify a read-only dataset");
    QCOMPARE(errorOf([&] { c.query->edit(); }), refused);
    QCOMPARE(errorOf([&] { c.query->insert(); }), refused);
    QCOMPARE(errorOf([&] { c.query->deleteRecord(); }), refused);
    QCOMPARE(c.query->state(), State::Browse);
    QCOMPARE(c.column("SELECT COUNT(*) FROM law_regulations"), QStringList { "5" });
}

namespace {

QList<int> idsInOrder(const ResultSet &query)
{
    QList<int> ids;
    for (int p = 0; p < query.recordCount(); ++p)
        ids << query.fieldByName("Id")->asInteger(p);
    return ids;
}

} // namespace

void TestResultSet::localOrder()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend);
    c.query->open();
    c.query->setRecNo(2);
    auto ids = [&] { return idsInOrder(*c.query); };
    c.query->setSort(QStringLiteral("[Id] DESC"));
    QCOMPARE(ids(), (QList<int> { 5, 4, 3, 2, 1 }));
    QCOMPARE(c.query->fieldByName("Id")->asInteger(), 2); // stays on its entry
    QCOMPARE(c.query->recNo(), 4);
    // Dates: NULL first ascending, last descending.
    c.query->setSort(QStringLiteral("[Date_publish]"));
    QCOMPARE(ids(), (QList<int> { 3, 2, 4, 5, 1 }));
    c.query->setSort(QStringLiteral("[Date_publish] DESC"));
    QCOMPARE(ids(), (QList<int> { 1, 5, 4, 2, 3 }));
    // Text by pinyin: 安 (an) before 消 (xiao) before 中 (zhong), Chinese before Latin.
    c.query->setSort(QStringLiteral("[title]"));
    QCOMPARE(ids(), (QList<int> { 4, 2, 5, 1, 3 }));
    c.query->setSort(QStringLiteral("[type1]"));
    QCOMPARE(ids(), (QList<int> { 3, 2, 4, 1, 5 }));
    c.query->setLocalOrder({ { QStringLiteral("type2"), true }, { QStringLiteral("Id"), true } });
    QCOMPARE(ids(), (QList<int> { 5, 1, 2, 4, 3 }));
    c.query->setSort(QString());
    QCOMPARE(ids(), (QList<int> { 1, 2, 3, 4, 5 }));
    // A new search brings the database's order, not the earlier sort.
    c.query->setSort(QStringLiteral("[Id] DESC"));
    TestSupport::selectCatalogue(*c.query);
    c.query->open();
    QVERIFY(c.query->localOrder().isEmpty());
    QCOMPARE(ids(), (QList<int> { 1, 2, 3, 4, 5 }));
    QCOMPARE(errorOf([&] { c.query->setSort("[nope]"); }),
        QStringLiteral("ADOQuery1: Field 'nope' not found"));
}

// A sort keeps its keys for the next one: every change of the rows must show in it.
void TestResultSet::localOrderFollowsChanges()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend);
    c.query->open();
    auto ids = [&] { return idsInOrder(*c.query); };
    c.query->setSort(QStringLiteral("[Date_publish]"));
    QCOMPARE(ids(), (QList<int> { 3, 2, 4, 5, 1 }));
    c.query->setSort(QStringLiteral("[type1]"));
    QList<int> byType = ids();

    // An edited row, by a date and by a text new to the column (Latin after Chinese).
    c.query->first();
    const int edited = c.query->fieldByName("Id")->asInteger();
    c.query->edit();
    c.query->fieldByName("type1")->setText(QStringLiteral("zzz"));
    c.query->post();
    c.query->setSort(QStringLiteral("[type1]"));
    byType.removeOne(edited);
    QCOMPARE(ids(), byType << edited);
    c.query->setSort(QString());
    c.query->first();
    c.query->edit();
    c.query->fieldByName("Date_publish")->setAsDate(QDate(1901, 1, 1));
    c.query->post();
    c.query->setSort(QStringLiteral("[Date_publish]"));
    QCOMPARE(ids(), (QList<int> { 3, 1, 2, 4, 5 }));

    // An inserted row, then a deleted one.
    c.query->insert();
    c.query->fieldByName("title")->setText(QStringLiteral("特种设备安全法"));
    c.query->fieldByName("Date_publish")->setAsDate(QDate(2100, 1, 1));
    c.query->post();
    c.query->setSort(QStringLiteral("[Date_publish]"));
    QCOMPARE(ids(), (QList<int> { 3, 1, 2, 4, 5, 6 }));
    c.query->last();
    c.query->deleteRecord();
    c.query->setSort(QStringLiteral("[Date_publish] DESC"));
    QCOMPARE(ids(), (QList<int> { 5, 4, 2, 1, 3 }));
}

void TestResultSet::bookmarksAndDisableControls()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend);
    c.query->open();
    c.query->setRecNo(4);
    const ResultSet::Bookmark mark = c.query->bookmark();
    c.query->setSort(QStringLiteral("[Id] DESC"));
    c.query->first();
    QVERIFY(c.query->bookmarkValid(mark));
    c.query->gotoBookmark(mark);
    QCOMPARE(c.query->fieldByName("Id")->asInteger(), 4);

    QSignalSpy changed(&c.source, &DataSource::currentChanged);
    c.query->disableControls();
    c.query->disableControls();
    c.query->first();
    while (!c.query->eof())
        c.query->next();
    c.query->enableControls();
    QCOMPARE(changed.count(), 0); // still suspended once
    c.query->enableControls();
    QCOMPARE(changed.count(), 1); // one refresh after the last resume
    c.query->enableControls(); // unbalanced resumes do nothing
    QCOMPARE(changed.count(), 1);
}

namespace {

class Writer : public RecordUpdater
{
public:
    Writer(Field *field, QString text)
        : field(field)
        , text(std::move(text))
    {
    }
    void updateRecord() override
    {
        ++calls;
        if (!text.isNull())
            field->setText(text);
    }
    Field *field;
    QString text;
    int calls = 0;
};

} // namespace

void TestResultSet::recordUpdateAndAutoEdit()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend);
    c.query->open();
    QVERIFY(!c.source.edit()); // AutoEdit off: no view starts editing
    QCOMPARE(c.query->state(), State::Browse);
    c.source.setAutoEdit(true);
    QVERIFY(c.source.edit());
    QCOMPARE(c.query->state(), State::Edit);

    // An editor's value reaches the record at post without an explicit write.
    Writer writer(c.query->fieldByName("title"), QStringLiteral("from the editor"));
    c.source.addRecordUpdater(&writer);
    c.query->post();
    QCOMPARE(writer.calls, 1);
    QCOMPARE(c.titleOf(1), QStringLiteral("from the editor"));
    c.query->next(); // browsing: no record update
    QCOMPARE(writer.calls, 1);

    // A value that does not convert stops the move.
    writer.field = c.query->fieldByName("Date_Valid");
    writer.text = QStringLiteral("not a date");
    c.source.edit();
    QCOMPARE(errorOf([&] { c.query->next(); }), QStringLiteral("'not a date' is not a valid date"));
    QCOMPARE(c.query->recNo(), 2);
    QCOMPARE(c.query->state(), State::Edit);
    c.source.removeRecordUpdater(&writer);
    c.query->cancel();
}

namespace {

// The notifications a data source passes on, by name, in the order they came.
class NotificationLog
{
public:
    explicit NotificationLog(const DataSource &source)
    {
        auto add = [this](const QString &name) { return [this, name] { m_seen << name; }; };
        QObject::connect(&source, &DataSource::rowsReset, &m_context, add(u"rowsReset"_qs));
        QObject::connect(&source, &DataSource::rowsChanged, &m_context, add(u"rowsChanged"_qs));
        QObject::connect(&source, &DataSource::rowsReordered, &m_context, add(u"rowsReordered"_qs));
        QObject::connect(&source, &DataSource::currentChanged, &m_context,
            [this](int previous) { m_seen << u"currentChanged(%1)"_qs.arg(previous); });
        QObject::connect(&source, &DataSource::recordChanged, &m_context, add(u"recordChanged"_qs));
        QObject::connect(&source, &DataSource::stateChanged, &m_context, add(u"stateChanged"_qs));
        QObject::connect(&source, &DataSource::fieldChanged, &m_context,
            [this](Field *field) { m_seen << u"fieldChanged(%1)"_qs.arg(field->fieldName()); });
    }
    QStringList take() { return std::exchange(m_seen, {}); }

private:
    QObject m_context;
    QStringList m_seen;
};

using Operation = std::function<void(Catalogue &)>;

// The operations of the notification tests, each from the second of five entries, browsing.
const QHash<QString, Operation> &operations()
{
    static const QHash<QString, Operation> all {
        { u"open"_qs,
            [](Catalogue &c) {
                c.query->close();
                c.query->open();
            } },
        { u"close"_qs, [](Catalogue &c) { c.query->close(); } },
        { u"next"_qs, [](Catalogue &c) { c.query->next(); } },
        { u"prior"_qs, [](Catalogue &c) { c.query->prior(); } },
        { u"first"_qs, [](Catalogue &c) { c.query->first(); } },
        { u"last"_qs, [](Catalogue &c) { c.query->last(); } },
        { u"last twice"_qs,
            [](Catalogue &c) {
                c.query->last();
                c.query->last();
            } },
        { u"next past the end"_qs,
            [](Catalogue &c) {
                c.query->moveBy(3);
                c.query->next();
            } },
        { u"setRecNo"_qs, [](Catalogue &c) { c.query->setRecNo(4); } },
        { u"gotoBookmark"_qs,
            [](Catalogue &c) {
                c.query->setRecNo(5);
                const ResultSet::Bookmark mark = c.query->bookmark();
                c.query->first();
                c.query->gotoBookmark(mark);
            } },
        { u"edit"_qs, [](Catalogue &c) { c.query->edit(); } },
        { u"assign"_qs, [](Catalogue &c) { c.query->fieldByName("title")->setText("new"); } },
        { u"insert"_qs, [](Catalogue &c) { c.query->insert(); } },
        { u"post"_qs, [](Catalogue &c) { c.query->post(); } },
        { u"cancel"_qs, [](Catalogue &c) { c.query->cancel(); } },
        { u"delete"_qs, [](Catalogue &c) { c.query->deleteRecord(); } },
        { u"sort"_qs, [](Catalogue &c) { c.query->setSort("[Id] DESC"); } },
        { u"sort again"_qs, [](Catalogue &c) { c.query->setSort("[Id] DESC"); } },
        { u"leave the data source"_qs, [](Catalogue &c) { c.source.setResultSet(nullptr); } },
    };
    return all;
}

void perform(Catalogue &c, const QStringList &steps)
{
    for (const QString &step : steps) {
        QVERIFY2(operations().contains(step), qPrintable(step));
        operations()[step](c);
    }
}

// Opens the catalogue on its second entry and performs the steps.
void openAfter(Catalogue &c, const QStringList &steps)
{
    c.query->open();
    c.query->setRecNo(2);
    perform(c, steps);
}

} // namespace

void TestResultSet::eachOperationSaysWhatItChanged_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("action");
    // Whether the action runs between disableControls and enableControls.
    QTest::addColumn<bool>("suspended");
    QTest::addColumn<QStringList>("expected");

    const QStringList none;
    const QStringList reset { "rowsReset", "stateChanged" };
    const QStringList endOfEdit { "stateChanged", "rowsChanged" };
    auto row = [](const char *name, const QStringList &before, const QStringList &action,
                   const QStringList &expected) {
        QTest::newRow(name) << before << action << false << expected;
    };
    row("open", none, { "open" }, reset + reset);
    row("close", none, { "close" }, reset);
    row("another result set", none, { "leave the data source" }, reset);
    // A move says where the current record was.
    row("next", none, { "next" }, { "currentChanged(1)" });
    row("prior", none, { "prior" }, { "currentChanged(1)" });
    row("first", none, { "first" }, { "currentChanged(1)" });
    row("last", none, { "last" }, { "currentChanged(1)" });
    row("setRecNo", none, { "setRecNo" }, { "currentChanged(1)" });
    row("gotoBookmark", none, { "gotoBookmark" },
        { "currentChanged(1)", "currentChanged(4)", "currentChanged(0)" });
    // Reaching an end is news to the navigator even without a move.
    row("last twice", none, { "last twice" }, { "currentChanged(1)", "currentChanged(4)" });
    row("next past the end", none, { "next past the end" },
        { "currentChanged(1)", "currentChanged(4)" });
    row("edit", none, { "edit" }, { "stateChanged", "recordChanged" });
    row("assign", { "edit" }, { "assign" }, { "fieldChanged(title)" });
    row("insert", none, { "insert" }, { "stateChanged", "rowsChanged" });
    row("post an edit", { "edit", "assign" }, { "post" }, endOfEdit);
    row("post an insert", { "insert", "assign" }, { "post" }, endOfEdit);
    row("cancel an edit", { "edit", "assign" }, { "cancel" }, endOfEdit);
    row("cancel an insert", { "insert" }, { "cancel" }, endOfEdit);
    row("delete", none, { "delete" }, { "rowsChanged" });
    row("a move posts first", { "edit", "assign" }, { "next" },
        { "stateChanged", "rowsChanged", "currentChanged(1)" });
    row("sort", none, { "sort" }, { "rowsReordered" });
    row("the same sort again", { "sort" }, { "sort again" }, { "rowsReordered" });

    // Resuming sends the state change and the widest row notification held back.
    auto suspended = [](const char *name, const QStringList &before, const QStringList &action,
                         const QStringList &expected) {
        QTest::newRow(name) << before << action << true << expected;
    };
    suspended("suspended: nothing", none, none, none);
    suspended("suspended: moves, from where the views saw it last", none,
        { "next", "next", "prior" }, { "currentChanged(1)" });
    suspended("suspended: a move and back", none, { "next", "prior" }, { "currentChanged(1)" });
    suspended("suspended: assignments", { "edit" }, { "assign", "assign" }, { "recordChanged" });
    suspended("suspended: an assignment and a move", { "edit" }, { "assign", "next" }, endOfEdit);
    suspended("suspended: a move and a sort", none, { "next", "sort" }, { "rowsReordered" });
    suspended("suspended: a sort and a move", none, { "sort", "next" }, { "rowsReordered" });
    suspended("suspended: a sort and a delete", none, { "sort", "delete" }, { "rowsChanged" });
    suspended("suspended: an insert dropped again", none, { "insert", "cancel" }, endOfEdit);
    suspended("suspended: reopening", none, { "next", "open", "next", "edit" },
        { "stateChanged", "rowsReset" });
}

void TestResultSet::eachOperationSaysWhatItChanged()
{
    TORVENNA_ONLY_ON(u"sqlite"_qs);
    QFETCH(QStringList, before);
    QFETCH(QStringList, action);
    QFETCH(bool, suspended);
    QFETCH(QStringList, expected);
    Catalogue c(u"sqlite"_qs);
    openAfter(c, before);
    NotificationLog log(c.source);
    if (suspended)
        c.query->disableControls();
    perform(c, action);
    if (suspended) {
        QCOMPARE(log.take(), QStringList());
        c.query->enableControls();
    }
    QCOMPARE(log.take(), expected);
}

void TestResultSet::onlyAnUntouchedInsertIsDropped_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<State>("state");

    QTest::newRow("browsing") << QStringList() << false << State::Browse;
    QTest::newRow("an untouched edit") << QStringList { "edit" } << false << State::Edit;
    QTest::newRow("an untouched insert") << QStringList { "insert" } << true << State::Browse;
    QTest::newRow("an insert with a value")
        << QStringList { "insert", "assign" } << false << State::Insert;
}

void TestResultSet::onlyAnUntouchedInsertIsDropped()
{
    TORVENNA_ONLY_ON(u"sqlite"_qs);
    QFETCH(QStringList, before);
    QFETCH(bool, dropped);
    QFETCH(State, state);
    Catalogue c(u"sqlite"_qs);
    openAfter(c, before);
    QCOMPARE(c.query->isUntouchedInsert(), dropped);
    QCOMPARE(c.query->cancelUntouchedInsert(), dropped);
    QCOMPARE(c.query->state(), state);
    QCOMPARE(c.query->positionCount(), state == State::Insert ? 6 : 5);
    if (state == State::Browse)
        QCOMPARE(c.query->recNo(), 2); // back on the entry it was on
    QCOMPARE(c.column("SELECT COUNT(*) FROM law_regulations"), QStringList { "5" });
}

namespace {

// Every row of a plain SQLGetData loop over sql, by its first column.
QMap<QString, QStringList> rowsById(const TestSupport::Backend &backend, const QString &sql)
{
    QMap<QString, QStringList> rows;
    for (const QStringList &row : TestSupport::query(backend, sql))
        rows.insert(row.value(0), row);
    return rows;
}

// What each field of the result set holds at every position, as the loop gives it.
void compareWithDriverTexts(ResultSet &query, const QMap<QString, QStringList> &driver)
{
    QCOMPARE(query.recordCount(), int(driver.size()));
    for (int p = 0; p < query.recordCount(); ++p) {
        const QStringList &row = driver[query.field(0)->asString(p)];
        QCOMPARE(row.size(), query.fieldCount());
        for (int c = 0; c < query.fieldCount(); ++c) {
            const Field &f = *query.field(c);
            const QString where = QStringLiteral("%1 of %2").arg(f.fieldName(), row[0]);
            const QString text = f.isNull(p) ? u"<NULL>"_qs : QString::fromUtf8(f.rawValue(p));
            QVERIFY2(text == row[c], qPrintable(where + u": "_qs + text + u" / "_qs + row[c]));
            if (f.isNull(p))
                continue;
            const QByteArray raw = row[c].toUtf8();
            QVERIFY2(
                f.displayText(p) == ValueFormat::displayText(f.dataType(), raw), qPrintable(where));
            QVERIFY2(f.text(p) == ValueFormat::editText(f.dataType(), raw), qPrintable(where));
        }
    }
}

} // namespace

void TestResultSet::cellsGiveTheDriversText()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend);
    if (c.backend.isPostgres) {
        // Dates before year 1000 and before Christ, infinite ones, today's (which the
        // driver also gives for an infinite one), and a title of four-byte characters.
        TestSupport::exec(c.backend,
            u"INSERT INTO law_regulations (title, Date_publish, Date_Valid, date_invalide, "
            "Valid) VALUES ('公元前', '0044-03-15 BC', '0999-01-02', 'infinity', FALSE), "
            "('无穷', '-infinity', current_date, '2024-02-29', NULL), "
            "(repeat('𠀀', 255), current_date - 1, current_date + 1, '1970-01-01', TRUE)"_qs);
    } else {
        // SQLite keeps any text in any column: it comes back as it is.
        TestSupport::exec(c.backend,
            u"INSERT INTO law_regulations (title, Date_publish, Date_Valid, date_invalide, "
            "Valid) VALUES ('日期', '2024-3-5', '2024-02-30 10:00', 'hello', 'yes'), "
            "(' 空格', ' 2024-03-05', '0000-00-00', NULL, 't'), "
            "(replace(hex(zeroblob(400)), '00', '长'), date('now'), '2024-02-29', '', 2)"_qs);
    }
    c.query->open();
    compareWithDriverTexts(*c.query, rowsById(c.backend, u"SELECT * FROM law_regulations"_qs));
}

void TestResultSet::longValuesAreReadWhole()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend, false);
    // Long text: a memo column on SQLite; on PostgreSQL a text column that the
    // driver reports as 1000 characters, holding more. Several blocks of rows,
    // a long value now and then.
    TestSupport::exec(c.backend, u"DROP TABLE IF EXISTS long_values"_qs);
    TestSupport::exec(c.backend,
        u"CREATE TABLE long_values (id integer PRIMARY KEY, body text, tail varchar(10))"_qs);
    QStringList rows;
    for (int i = 1; i <= 700; ++i) {
        const QString body = i % 97 == 0 ? QString(2000 + i, u'长')
            : i % 89 == 0                ? QString(5000, u'x')
            : i % 13 == 0                ? u"NULL"_qs
                                         : QString::number(i);
        rows << u"(%1, %2, 'end %1')"_qs.arg(i).arg(
            body == u"NULL" ? body : u"'"_qs + body + u"'"_qs);
    }
    TestSupport::exec(c.backend, u"INSERT INTO long_values VALUES "_qs + rows.join(u','));
    c.query->setSql(u"SELECT * FROM long_values ORDER BY id"_qs);
    c.query->open();
    compareWithDriverTexts(
        *c.query, rowsById(c.backend, u"SELECT * FROM long_values ORDER BY id"_qs));
    TestSupport::exec(c.backend, u"DROP TABLE long_values"_qs);
}

void TestResultSet::readingTellsItsProgress()
{
    QFETCH_GLOBAL(QString, backend);
    Catalogue c(backend, false);
    constexpr int rows = 12345;
    TestSupport::exec(c.backend,
        c.backend.isPostgres
            ? u"INSERT INTO law_regulations (title, Date_publish, Valid) "
              "SELECT 'T' || i, date '2000-01-01' + i % 1000, i % 3 = 0 "
              "FROM generate_series(1, %1) i"_qs.arg(rows)
            : u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
              "INSERT INTO law_regulations (title, Date_publish, Valid) "
              "SELECT 'T' || i, date('2000-01-01', '+' || (i % 1000) || ' days'), i % 3 = 0 "
              "FROM n"_qs.arg(rows));
    QList<int> progress;
    int rowsSeenByViews = -1;
    connect(c.query.get(), &ResultSet::readingProgress, this, [&](int count) {
        progress << count;
        rowsSeenByViews = c.query->recordCount();
    });
    c.query->open();
    // Once past each 5000 rows (as far as the block read has come), and at the end.
    QCOMPARE(progress.size(), 3);
    QVERIFY2(
        progress[0] >= 5000 && progress[0] < 10000 && progress[1] >= 10000 && progress[1] < rows,
        qPrintable(QString::number(progress[0]) + u' ' + QString::number(progress[1])));
    QCOMPARE(progress.last(), rows);
    QCOMPARE(rowsSeenByViews, 0); // the rows come to the views only when all are read
    QCOMPARE(c.query->recordCount(), rows);
    Field *id = c.query->fieldByName("Id");
    Field *title = c.query->fieldByName("title");
    Field *date = c.query->fieldByName("Date_publish");
    Field *valid = c.query->fieldByName("Valid");
    for (int p = 0; p < rows; ++p) {
        const int i = id->asInteger(p);
        QCOMPARE(i, p + 1);
        QCOMPARE(title->asString(p), u"T"_qs + QString::number(i));
        QCOMPARE(date->asDate(p), QDate(2000, 1, 1).addDays(i % 1000));
        QCOMPARE(valid->asBoolean(p), i % 3 == 0);
    }
    // And again: each opening tells its own progress.
    progress.clear();
    c.query->close();
    c.query->open();
    QCOMPARE(progress.size(), 3);
    QCOMPARE(progress.last(), rows);
}

void TestResultSet::bookmarksLastAsLongAsTheirRow()
{
    QFETCH(QString, backend);
    Catalogue c(backend);
    c.query->open();
    c.query->setRecNo(2);
    const ResultSet::Bookmark second = c.query->bookmark();
    c.query->setRecNo(3);
    const ResultSet::Bookmark third = c.query->bookmark();
    c.query->deleteRecord();
    QVERIFY(!c.query->bookmarkValid(third));
    QVERIFY(c.query->bookmarkValid(second));
    const QString notFound = errorOf([&] { c.query->gotoBookmark(third); });
    QVERIFY(!notFound.isEmpty());

    // A new record gets a bookmark of its own.
    c.query->insert();
    c.query->fieldByName("title")->setText(u"新条目"_qs);
    c.query->post();
    const ResultSet::Bookmark added = c.query->bookmark();
    QVERIFY(added != second && added != third);
    c.query->first();
    c.query->gotoBookmark(added);
    QCOMPARE(c.query->fieldByName("title")->asString(), u"新条目"_qs);

    // No bookmark of an earlier opening names a row of a later one.
    c.query->close();
    c.query->open();
    for (const ResultSet::Bookmark mark : { second, third, added })
        QVERIFY(!c.query->bookmarkValid(mark));
    QCOMPARE(errorOf([&] { c.query->gotoBookmark(second); }), notFound);
}

void TestResultSet::typedValuesAreWrittenAndCheckedAsRead_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("onlyOn"); // empty: every backend
    QTest::newRow("an ordinary date") << u"2007-01-04"_qs << QString();
    QTest::newRow("a date before 1000") << u"0999-01-02"_qs << QString();
    QTest::newRow("a date as stored by hand") << u"2007-1-4"_qs << u"sqlite"_qs;
}

// The original values that a write checks come from the cells as they were read.
void TestResultSet::typedValuesAreWrittenAndCheckedAsRead()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QString, stored);
    QFETCH(QString, onlyOn);
    if (!onlyOn.isEmpty())
        TORVENNA_ONLY_ON(onlyOn);
    Catalogue c(backend);
    TestSupport::exec(c.backend,
        u"UPDATE law_regulations SET Date_publish = '%1', Valid = FALSE WHERE Id = 2"_qs.arg(
            stored));
    c.query->open();
    // PostgreSQL delivers an updated row last.
    for (int p = 0; p < c.query->recordCount(); ++p)
        if (c.query->fieldByName("Id")->asInteger(p) == 2)
            c.query->setRecNo(p + 1);
    QCOMPARE(c.query->fieldByName("Id")->asInteger(), 2);
    Field *date = c.query->fieldByName("Date_publish");
    Field *valid = c.query->fieldByName("Valid");
    QCOMPARE(QString::fromUtf8(date->rawValue()),
        c.column(u"SELECT Date_publish FROM law_regulations WHERE Id = 2"_qs).value(0));

    c.query->edit();
    date->setAsDate(QDate(2020, 2, 29));
    valid->setAsBoolean(true);
    c.query->post();
    QCOMPARE(c.column(u"SELECT Date_publish FROM law_regulations WHERE Id = 2"_qs),
        QStringList { u"2020-02-29"_qs });
    QCOMPARE(date->asDate(), QDate(2020, 2, 29));
    QVERIFY(valid->asBoolean());

    // Another user changes the date meanwhile: the next write is refused.
    TestSupport::exec(
        c.backend, u"UPDATE law_regulations SET Date_publish = '2021-01-01' WHERE Id = 2"_qs);
    c.query->edit();
    date->setAsDate(QDate(2022, 3, 1));
    QCOMPARE(errorOf([&] { c.query->post(); }),
        QStringLiteral("Row cannot be located for updating. Some values may have been "
                       "changed since it was last read"));
    c.query->cancel();
    QCOMPARE(date->asDate(), QDate(2020, 2, 29));
}

QTEST_GUILESS_MAIN(TestResultSet)
#include "tst_resultset.moc"
