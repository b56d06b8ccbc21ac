// torvenna-admin backup, restore and import, run as the built binary against
// the real drivers: what reaches the catalogue, and that a failure leaves it
// as it was.
#include "data/connection.h"
#include "data/field.h"
#include "data/fieldtype.h"
#include "data/resultset.h"
#include "data/settings.h"
#include "export/xlsexport.h"
#include "processrun.h"
#include "testrows.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>

using TestSupport::Backend;
using TestSupport::ProcessOutput;

namespace {

const QString allColumns = u"Id, title, publish_No, Date_publish, Date_Valid, publisher, Valid, "
                           "url, date_invalide, type1, type2, media"_qs;

// 250 Chinese characters and five outside GBK (an emoji takes two UTF-16 units).
QString longTitle()
{
    return QString(250, QChar(u'中')) + u"😀ğ€ab"_qs.left(4) + u'z';
}

QString sqlText(QString text)
{
    return u'\'' + text.replace(u'\'', u"''"_qs) + u'\'';
}

// Every column, NULL next to empty texts, dates far from today, the longest
// texts the schema takes, quotes, backslashes, a line break and the control
// characters that separate values in bulk inserts; Ids with gaps.
QString edgeRows()
{
    return u"INSERT INTO law_regulations (%1) VALUES "
           "(30, %2, '', '1899-12-31', '2101-01-01', %3, TRUE, NULL, '1800-02-28', '法律', "
           "'主席令', ''),"
           "(70, %4, NULL, NULL, NULL, NULL, NULL, '', NULL, NULL, NULL, NULL),"
           "(1000, '标准', 'GB 1-2', '2199-12-31', '1900-01-01', %7, FALSE, %8, "
           "'2024-02-29', %5, %5, %6)"_qs.arg(allColumns, sqlText(longTitle()),
               sqlText(QString(100, QChar(u'部'))),
               sqlText(u"It's \"quoted\" \\ back,slash\nand a line break"_qs),
               sqlText(QString(20, QChar(u'类'))), sqlText(QString(50, QChar(u'媒'))),
               sqlText(u"住建部\x1f单位"_qs), sqlText(u"\x1e"_qs));
}

QList<QStringList> rowsOf(const Backend &backend, const QString &columns = allColumns)
{
    return TestSupport::query(
        backend, u"SELECT %1 FROM law_regulations ORDER BY Id"_qs.arg(columns));
}

QString valueOf(const Backend &backend, const QString &aggregate)
{
    return TestSupport::query(backend, u"SELECT %1 FROM law_regulations"_qs.arg(aggregate))
        .value(0)
        .value(0);
}

qint64 countOf(const Backend &backend)
{
    return valueOf(backend, u"COUNT(*)"_qs).toLongLong();
}

// Fills the catalogue with count entries titled "entry N".
void fill(const Backend &backend, int count)
{
    TestSupport::exec(backend,
        backend.isPostgres
            ? u"INSERT INTO law_regulations (title, Date_publish) SELECT 'entry ' || i, "
              "'2020-01-01' FROM generate_series(1, %1) AS i"_qs.arg(count)
            : u"INSERT INTO law_regulations (title, Date_publish) WITH RECURSIVE n(i) AS "
              "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) SELECT 'entry ' || i, "
              "'2020-01-01' FROM n"_qs.arg(count));
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

// A text as it comes back from code page 936: "?" for what it cannot hold.
QString throughGbk(const QString &text)
{
    QStringDecoder decoder("GBK");
    return decoder.decode(gbk(text));
}

// The tool with a settings file of its own that names one backend's catalogue.
class Tool
{
public:
    Tool()
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(u"XDG_CONFIG_HOME"_qs, m_dir.filePath(u"config"_qs));
        m_environment.insert(u"LANG"_qs, u"zh_CN.UTF-8"_qs);
        m_environment.remove(u"LC_ALL"_qs);
    }

    void use(const Backend &backend)
    {
        TestSupport::writeSettings(m_dir.filePath(u"config/Torvenna"_qs), backend);
    }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    QStringList files() const
    {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    ProcessOutput run(const QStringList &arguments, const QByteArray &input = QByteArray()) const
    {
        return TestSupport::runProcess(QStringLiteral(TORVENNA_ADMIN_BINARY), arguments,
            { m_environment, input, m_dir.path(), 240000 });
    }
    // With standard input on a terminal (through script(1)) that types input.
    ProcessOutput runOnTerminal(const QStringList &arguments, const QByteArray &input) const
    {
        QStringList words { QStringLiteral(TORVENNA_ADMIN_BINARY) };
        for (const QString &argument : arguments)
            words << u'\'' + argument + u'\'';
        return TestSupport::runProcess(u"script"_qs,
            { u"-qec"_qs, words.join(u' '), u"/dev/null"_qs },
            { m_environment, input, m_dir.path(), 240000 });
    }
    QProcess *start(const QStringList &arguments) const
    {
        auto *process = new QProcess;
        process->setProcessEnvironment(m_environment);
        process->setWorkingDirectory(m_dir.path());
        process->start(QStringLiteral(TORVENNA_ADMIN_BINARY), arguments);
        return process;
    }

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
};

#define VERIFY_RUN(result, expected)                                                               \
    QVERIFY2((result).exitCode == (expected), qPrintable((result).out + (result).err))

// The five test entries in the catalogue; returns its rows.
QList<QStringList> refill(const Backend &backend)
{
    TestSupport::recreateCatalogue(backend);
    TestSupport::exec(backend, TestRows::catalogue());
    return rowsOf(backend);
}

// A backup b.db of count entries made on SQLite, after an UPDATE set.
void backUpEntries(Tool &tool, int count, const QString &set = QString())
{
    const Backend sqlite = TestSupport::sqlite();
    TestSupport::recreateCatalogue(sqlite);
    fill(sqlite, count);
    if (!set.isEmpty())
        TestSupport::exec(sqlite, u"UPDATE law_regulations SET "_qs + set);
    tool.use(sqlite);
    VERIFY_RUN(tool.run({ u"backup"_qs, u"b.db"_qs }), 0);
}

} // namespace

class TestTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void backupAndRestoreKeepEveryValue_data();
    void backupAndRestoreKeepEveryValue();
    void backupOpensAsTheEmbeddedCatalogue_data();
    void backupOpensAsTheEmbeddedCatalogue();
    void backupIsOneMomentWhileOthersWrite_data();
    void backupIsOneMomentWhileOthersWrite();
    void backupRefusesToOverwrite();
    void failedBackupLeavesNoFile();
    void restoreAsksOnATerminal_data();
    void restoreAsksOnATerminal();
    void restoreRefusesWhatIsNoBackup_data();
    void restoreRefusesWhatIsNoBackup();
    void restoreFailingOnTheServerChangesNothing();
    void restoreWithTheServerGoneChangesNothing();

    void importCsv_data();
    void importCsv();
    void importRefusesBadInput_data();
    void importRefusesBadInput();
    void importListsTwentyProblemsAndCountsTheRest();
    void importDryRunAndReplace_data();
    void importDryRunAndReplace();
    void exportedSheetImportsAsItWasExported_data();
    void exportedSheetImportsAsItWasExported();
    void importExcelWorkbook();
};

void TestTransfer::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("ODBCINI"))
        QFAIL("ODBCINI is not set: run the tests through scripts/test.sh");
    QVERIFY(QFile::exists(QStringLiteral(TORVENNA_ADMIN_BINARY)));
    // The tool reads dates in the regional format of LANG, as the export writes them.
    QLocale::setDefault(QLocale(u"zh_CN"_qs));
}

void TestTransfer::backupAndRestoreKeepEveryValue_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    for (const char *from : { "sqlite", "postgresql" }) {
        for (const char *to : { "sqlite", "postgresql" })
            QTest::addRow("%s to %s", from, to)
                << QString::fromLatin1(from) << QString::fromLatin1(to);
    }
}

void TestTransfer::backupAndRestoreKeepEveryValue()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    const Backend source = TestSupport::backendNamed(from);
    const Backend target = TestSupport::backendNamed(to);
    Tool tool;
    TestSupport::recreateCatalogue(source);
    TestSupport::exec(source, edgeRows());
    const QList<QStringList> rows = rowsOf(source);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0][1], longTitle());

    tool.use(source);
    const ProcessOutput backedUp = tool.run({ u"backup"_qs, u"备份 1.db"_qs });
    VERIFY_RUN(backedUp, 0);
    QVERIFY2(backedUp.out.contains(u"Backed up 3 entries"_qs), qPrintable(backedUp.out));
    QCOMPARE(tool.files(), QStringList { u"备份 1.db"_qs }); // no temporary file left

    // The target holds other entries, which go.
    TestSupport::recreateCatalogue(target);
    TestSupport::exec(target, TestRows::catalogue());
    tool.use(target);
    const ProcessOutput restored = tool.run({ u"restore"_qs, u"备份 1.db"_qs, u"--yes"_qs });
    VERIFY_RUN(restored, 0);
    QVERIFY2(restored.out.contains(u"Restored 3 entries"_qs), qPrintable(restored.out));
    QCOMPARE(rowsOf(target), rows);

    // The next entry that the program adds gets an Id past the restored ones.
    TestSupport::exec(target, u"INSERT INTO law_regulations (title) VALUES ('new')"_qs);
    QCOMPARE(valueOf(target, u"MAX(Id)"_qs), u"1001"_qs);
}

void TestTransfer::backupOpensAsTheEmbeddedCatalogue_data()
{
    TestSupport::addBackendColumn();
    TestSupport::addBackendRows();
}

// The file is written without the SQLite driver: the program must still take
// it as its embedded catalogue, with the columns' types and values it expects.
void TestTransfer::backupOpensAsTheEmbeddedCatalogue()
{
    QFETCH(QString, backend);
    const Backend source = TestSupport::backendNamed(backend);
    Tool tool;
    TestSupport::recreateCatalogue(source);
    TestSupport::exec(source, edgeRows());
    const QList<QStringList> rows = rowsOf(source);
    tool.use(source);
    VERIFY_RUN(tool.run({ u"backup"_qs, u"b.db"_qs }), 0);

    const Backend sqlite = TestSupport::sqlite();
    const QString catalogueFile = qEnvironmentVariable("TORVENNA_TEST_SQLITE_FILE");
    QFile::remove(catalogueFile);
    QVERIFY(QFile::copy(tool.file(u"b.db"_qs), catalogueFile));
    QCOMPARE(rowsOf(sqlite), rows);

    Settings settings(TestSupport::writeSettings(tool.file(u"program"_qs), sqlite));
    DatabaseConnection connection(settings);
    ResultSet query(connection);
    TestSupport::selectCatalogue(query);
    query.open();
    QCOMPARE(query.recordCount(), 3);
    QVERIFY(query.fieldByName(u"Id"_qs)->dataType() == FieldType::AutoInc);
    QVERIFY(query.fieldByName(u"title"_qs)->dataType() == FieldType::String);
    QCOMPARE(query.fieldByName(u"title"_qs)->size(), 255);
    QCOMPARE(query.fieldByName(u"title"_qs)->asString(), longTitle());
    QVERIFY(query.fieldByName(u"Date_publish"_qs)->dataType() == FieldType::Date);
    QCOMPARE(query.fieldByName(u"Date_publish"_qs)->asDate(), QDate(1899, 12, 31));
    Field *valid = query.fieldByName(u"Valid"_qs);
    QVERIFY(valid->dataType() == FieldType::Boolean);
    QVERIFY(valid->asBoolean());
    QVERIFY(valid->isNull(1));
    QCOMPARE(valid->displayText(2), u"False"_qs);
    QVERIFY(!query.fieldByName(u"publish_No"_qs)->isNull(0)); // empty, not NULL
    QVERIFY(query.fieldByName(u"publish_No"_qs)->isNull(1));
    connection.close();

    // New entries go past the backed-up Ids.
    TestSupport::exec(sqlite, u"INSERT INTO law_regulations (title) VALUES ('new')"_qs);
    QCOMPARE(valueOf(sqlite, u"MAX(Id)"_qs), u"1001"_qs);
    TestSupport::recreateCatalogue(sqlite);
}

void TestTransfer::backupIsOneMomentWhileOthersWrite_data()
{
    TestSupport::addBackendColumn();
    TestSupport::addBackendRows();
}

void TestTransfer::backupIsOneMomentWhileOthersWrite()
{
    QFETCH(QString, backend);
    const Backend catalogue = TestSupport::backendNamed(backend);
    Tool tool;
    TestSupport::recreateCatalogue(catalogue);
    fill(catalogue, 150000);
    tool.use(catalogue);
    // Another user changes the first and the last entry together, again and
    // again, while the backup reads them pages apart.
    std::unique_ptr<QProcess> backup(tool.start({ u"backup"_qs, u"b.db"_qs }));
    int changes = 0;
    while (!backup->waitForFinished(0)) {
        try {
            TestSupport::exec(catalogue,
                u"UPDATE law_regulations SET title = 'change %1' WHERE Id IN (1, 150000)"_qs.arg(
                    ++changes));
        } catch (const std::exception &) {
            // SQLite refuses writers while the backup reads.
        }
    }
    QCOMPARE(backup->exitCode(), 0);
    QVERIFY(changes > 1);

    // Read back through a restore into the SQLite test catalogue.
    const Backend sqlite = TestSupport::sqlite();
    TestSupport::recreateCatalogue(sqlite);
    tool.use(sqlite);
    VERIFY_RUN(tool.run({ u"restore"_qs, u"b.db"_qs, u"--yes"_qs }), 0);
    const QList<QStringList> ends = TestSupport::query(
        sqlite, u"SELECT title FROM law_regulations WHERE Id IN (1, 150000)"_qs);
    QCOMPARE(ends.size(), 2);
    QCOMPARE(ends[0], ends[1]);
}

void TestTransfer::backupRefusesToOverwrite()
{
    const Backend backend = TestSupport::sqlite();
    Tool tool;
    refill(backend);
    tool.use(backend);
    writeFile(tool.file(u"b.db"_qs), "keep");

    const ProcessOutput refused = tool.run({ u"backup"_qs, u"b.db"_qs });
    VERIFY_RUN(refused, 1);
    QVERIFY2(refused.err.contains(u"--replace"_qs), qPrintable(refused.err));
    QFile kept(tool.file(u"b.db"_qs));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep"));
    kept.close();

    VERIFY_RUN(tool.run({ u"backup"_qs, u"--replace"_qs, u"b.db"_qs }), 0);
    QCOMPARE(tool.files(), QStringList { u"b.db"_qs });
    TestSupport::recreateCatalogue(backend);
    VERIFY_RUN(tool.run({ u"restore"_qs, u"b.db"_qs, u"--yes"_qs }), 0);
    QCOMPARE(countOf(backend), 5);
}

void TestTransfer::failedBackupLeavesNoFile()
{
    const Backend backend = TestSupport::postgres();
    Tool tool;
    TestSupport::exec(backend, u"DROP TABLE IF EXISTS law_regulations"_qs);
    tool.use(backend);
    const ProcessOutput failed = tool.run({ u"backup"_qs, u"b.db"_qs });
    VERIFY_RUN(failed, 1);
    QVERIFY2(failed.err.contains(u"The backup failed; no file was written"_qs)
            && failed.err.contains(u"law_regulations"_qs),
        qPrintable(failed.err));
    QCOMPARE(tool.files(), QStringList());
    TestSupport::recreateCatalogue(backend);
}

void TestTransfer::restoreAsksOnATerminal_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("yes") << QByteArray("y\n") << true;
    QTest::newRow("no") << QByteArray("n\n") << false;
    QTest::newRow("Enter") << QByteArray("\n") << false;
}

void TestTransfer::restoreAsksOnATerminal()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, replaced);
    const Backend backend = TestSupport::sqlite();
    Tool tool;
    TestSupport::recreateCatalogue(backend);
    TestSupport::exec(backend, edgeRows());
    tool.use(backend);
    VERIFY_RUN(tool.run({ u"backup"_qs, u"b.db"_qs }), 0);
    TestSupport::exec(backend, TestRows::catalogue());

    // Without a terminal and without --yes nothing is asked and nothing changes.
    const ProcessOutput refused = tool.run({ u"restore"_qs, u"b.db"_qs });
    VERIFY_RUN(refused, 1);
    QVERIFY2(refused.err.contains(u"--yes"_qs), qPrintable(refused.err));
    QCOMPARE(countOf(backend), 8);

    const ProcessOutput asked = tool.runOnTerminal({ u"restore"_qs, u"b.db"_qs }, answer);
    QVERIFY2(asked.out.contains(u"Replace the 8 entries of the catalogue "_qs + backend.dsn
                 + u" by the 3 entries of b.db? [y/N]: "_qs),
        qPrintable(asked.out));
    QCOMPARE(asked.exitCode, replaced ? 0 : 1);
    QCOMPARE(countOf(backend), replaced ? 3 : 8);
}

void TestTransfer::restoreRefusesWhatIsNoBackup_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    for (const char *backend : { "sqlite", "postgresql" }) {
        const QString b = QString::fromLatin1(backend);
        QTest::addRow("%s: text file", backend) << b << u"text"_qs << u"not a SQLite database"_qs;
        QTest::addRow("%s: missing file", backend) << b << u"missing"_qs << u"cannot be read"_qs;
        QTest::addRow("%s: cut off", backend) << b << u"cut"_qs << u"is damaged"_qs;
        QTest::addRow("%s: another schema", backend)
            << b << u"schema"_qs << u"is not a backup of the catalogue"_qs;
    }
}

void TestTransfer::restoreRefusesWhatIsNoBackup()
{
    QFETCH(QString, backend);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const Backend target = TestSupport::backendNamed(backend);
    const Backend sqlite = TestSupport::sqlite();
    Tool tool;
    const QString path = tool.file(u"b.db"_qs);

    if (kind == u"text") {
        writeFile(path, "Id,title\n1,x\n");
    } else if (kind == u"cut") {
        backUpEntries(tool, 3000);
        QFile file(path);
        QVERIFY(file.resize(file.size() / 2));
    } else if (kind == u"schema") {
        TestSupport::exec(sqlite, u"DROP TABLE IF EXISTS law_regulations"_qs);
        TestSupport::exec(sqlite, u"CREATE TABLE law_regulations (Id INTEGER, name TEXT)"_qs);
        QVERIFY(QFile::copy(qEnvironmentVariable("TORVENNA_TEST_SQLITE_FILE"), path));
    }

    const QList<QStringList> before = refill(target);
    tool.use(target);
    const ProcessOutput refused = tool.run({ u"restore"_qs, u"b.db"_qs, u"--yes"_qs });
    VERIFY_RUN(refused, 1);
    QVERIFY2(refused.err.contains(message) && refused.err.contains(u"not changed"_qs),
        qPrintable(refused.err));
    QCOMPARE(rowsOf(target), before);
}

void TestTransfer::restoreFailingOnTheServerChangesNothing()
{
    // SQLite keeps any length; the server's publisher column takes 100 characters.
    const Backend server = TestSupport::postgres();
    Tool tool;
    backUpEntries(
        tool, 25000, u"publisher = '%1' WHERE Id = 24000"_qs.arg(QString(101, QChar(u'部'))));
    const QList<QStringList> before = refill(server);
    tool.use(server);
    const ProcessOutput failed = tool.run({ u"restore"_qs, u"b.db"_qs, u"--yes"_qs });
    VERIFY_RUN(failed, 1);
    QVERIFY2(failed.err.contains(u"The restore failed; the catalogue was not changed"_qs)
            && failed.err.contains(u"character varying(100)"_qs),
        qPrintable(failed.err));
    QCOMPARE(rowsOf(server), before);
}

void TestTransfer::restoreWithTheServerGoneChangesNothing()
{
    const Backend server = TestSupport::postgres();
    Tool tool;
    backUpEntries(tool, 200000);
    const QList<QStringList> before = refill(server);

    tool.use(server);
    std::unique_ptr<QProcess> restore(tool.start({ u"restore"_qs, u"b.db"_qs, u"--yes"_qs }));
    // The server goes once the first block of entries has reached it.
    bool writing = false;
    QElapsedTimer waited;
    waited.start();
    while (!writing && !restore->waitForFinished(0) && waited.elapsed() < 60000) {
        writing = !TestSupport::query(server,
            u"SELECT pid FROM pg_stat_activity WHERE query LIKE 'INSERT INTO law_regulations%' "
            "AND state = 'active'"_qs)
                       .isEmpty();
        if (!writing)
            QThread::msleep(5);
    }
    if (!writing) {
        restore->waitForFinished();
        QSKIP("the restore ended before its first block reached the server");
    }
    TestSupport::restartPostgresServer();
    QVERIFY(restore->waitForFinished(120000));
    const QString err = QString::fromUtf8(restore->readAllStandardError());
    QCOMPARE(restore->exitCode(), 1);
    QVERIFY2(
        err.contains(u"The restore failed; the catalogue was not changed"_qs), qPrintable(err));
    QCOMPARE(rowsOf(server), before);
}

void TestTransfer::importCsv_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("options");

    const QString titled = u"法律、法规、技术标准名称,发文号或标准编号、修订情况,最新发布日期,"
                           "有效性,查看电子文档,失效日期\n"
                           "\"安全法, 第二版\",\"主席令\"\"88\"\"号\",2021-06-10,是,\"\",\n"
                           "\"两行\r\n文字\",GB 2,1899/12/31,False,docs/x.pdf,2101/1/1\r\n"_qs;
    for (const char *backend : { "sqlite", "postgresql" }) {
        const QString b = QString::fromLatin1(backend);
        QTest::addRow("%s: UTF-8, titles", backend) << b << titled.toUtf8() << QStringList();
        QTest::addRow("%s: UTF-8 with BOM", backend)
            << b << QByteArray("\xEF\xBB\xBF") + titled.toUtf8() << QStringList();
        QTest::addRow("%s: GBK", backend) << b << gbk(titled) << QStringList();
        QTest::addRow("%s: GBK named", backend)
            << b << gbk(titled) << QStringList { u"--encoding"_qs, u"GBK"_qs };
        QTest::addRow("%s: semicolons, column names", backend)
            << b
            << QByteArray("TITLE;publish_no;date_publish;valid;URL;Date_Invalide\n"
                          "\"安全法, 第二版\";\"主席令\"\"88\"\"号\";2021-06-10;1;\"\";\n"
                          "\"两行\r\n文字\";GB 2;1899-12-31;否;docs/x.pdf;2101-01-01\n")
            << QStringList();
        QTest::addRow("%s: tabs, Id ignored", backend)
            << b
            << QByteArray("序号\ttitle\tpublish_No\tDate_publish\tValid\turl\tdate_invalide\n"
                          "17\t安全法, 第二版\t主席令\"88\"号\t2021-06-10\tTRUE\t\"\"\t\n"
                          "18\t\"两行\r\n文字\"\tGB 2\t1899-12-31\tfalse\tdocs/x.pdf\t2101-01-01\n"
                          "\t\t\t\t\t\t\n")
            << QStringList();
    }
}

void TestTransfer::importCsv()
{
    QFETCH(QString, backend);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, options);
    const Backend catalogue = TestSupport::backendNamed(backend);
    Tool tool;
    TestSupport::recreateCatalogue(catalogue);
    TestSupport::exec(catalogue, TestRows::catalogue());
    tool.use(catalogue);
    writeFile(tool.file(u"list.csv"_qs), file);

    const ProcessOutput imported = tool.run(QStringList { u"import"_qs, u"list.csv"_qs } + options);
    VERIFY_RUN(imported, 0);
    QVERIFY2(imported.out.contains(u"Added 2 entries from list.csv"_qs), qPrintable(imported.out));
    // New Ids after the five; a missing column stays empty; an unquoted empty value is NULL,
    // a quoted one an empty text.
    const QList<QStringList> added = TestSupport::query(catalogue,
        u"SELECT Id, title, publish_No, Date_publish, Valid, url, date_invalide, publisher "
        "FROM law_regulations WHERE Id > 5 ORDER BY Id"_qs);
    const QList<QStringList> expected {
        { u"6"_qs, u"安全法, 第二版"_qs, u"主席令\"88\"号"_qs, u"2021-06-10"_qs, u"1"_qs, QString(),
            u"<NULL>"_qs, u"<NULL>"_qs },
        { u"7"_qs, u"两行\r\n文字"_qs, u"GB 2"_qs, u"1899-12-31"_qs, u"0"_qs, u"docs/x.pdf"_qs,
            u"2101-01-01"_qs, u"<NULL>"_qs },
    };
    QCOMPARE(added, expected);
}

void TestTransfer::importRefusesBadInput_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("bad date") << QByteArray("title,最新施行日期\na,2021-02-30\n")
                              << u"row 2, column 最新施行日期: '2021-02-30' is not a date"_qs;
    QTest::newRow("bad yes/no") << QByteArray("title,有效性\na,yes\n")
                                << u"row 2, column 有效性: 'yes' is not a yes/no value"_qs;
    QTest::newRow("too long")
        << (u"title,type1\na,"_qs + QString(21, QChar(u'类')) + u'\n').toUtf8()
        << u"row 2, column type1: 21 characters, more than the column's 20"_qs;
    QTest::newRow("unknown column")
        << QByteArray("title,remarks\na,b\n") << u"row 1, column 2: unknown column \"remarks\""_qs;
    QTest::newRow("repeated column")
        << QByteArray("title,法律、法规、技术标准名称\na,b\n")
        << u"row 1, column 2: \"法律、法规、技术标准名称\" names a column that an earlier one "
           "names already"_qs;
    QTest::newRow("too many values")
        << QByteArray("title\na,b\n") << u"row 2: 2 values, but the first row names 1 columns"_qs;
    QTest::newRow("unclosed quote")
        << QByteArray("title\n\"a\nb\n") << u"row 2: a quoted value is not closed"_qs;
    QTest::newRow("empty file") << QByteArray() << u"list.csv is empty"_qs;
    QTest::newRow("no header") << QByteArray(",,\na,b,c\n") << u"no first row naming"_qs;
    QTest::newRow("binary file") << QByteArray("\x7f"
                                               "ELF\x02\x01\x01\0\0\0",
        10) << u"neither a CSV text file nor an Excel 97-2003 worksheet"_qs;
    QTest::newRow("neither UTF-8 nor GBK")
        << QByteArray("title\n\x81 x\n") << u"neither UTF-8 nor GBK"_qs;
    QTest::newRow("cut worksheet")
        << QByteArray("\x09\x08\x08\x00\x00\x00\x10\x00\x00", 9) << u"damaged Excel worksheet"_qs;
}

void TestTransfer::importRefusesBadInput()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    for (const Backend &backend : TestSupport::backends()) {
        Tool tool;
        const QList<QStringList> before = refill(backend);
        tool.use(backend);
        writeFile(tool.file(u"list.csv"_qs), file);
        // A good row before the bad one is not written either.
        const ProcessOutput refused = tool.run({ u"import"_qs, u"list.csv"_qs });
        VERIFY_RUN(refused, 1);
        QVERIFY2(refused.err.contains(message), qPrintable(refused.err));
        QCOMPARE(rowsOf(backend), before);
    }
}

void TestTransfer::importListsTwentyProblemsAndCountsTheRest()
{
    const Backend backend = TestSupport::sqlite();
    Tool tool;
    TestSupport::recreateCatalogue(backend);
    tool.use(backend);
    QByteArray file("title,Date_Valid\n");
    for (int i = 0; i < 25; ++i)
        file += "ok,2021-01-01\nbad," + QByteArray::number(i) + "\n";
    writeFile(tool.file(u"list.csv"_qs), file);
    const ProcessOutput refused = tool.run({ u"import"_qs, u"list.csv"_qs });
    VERIFY_RUN(refused, 1);
    const QStringList lines = refused.err.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 22);
    QCOMPARE(lines.first(),
        u"row 3, column Date_Valid: '0' is not a date (the short date format or yyyy-MM-dd)"_qs);
    QVERIFY(lines[19].startsWith(u"row 41, "_qs));
    QCOMPARE(lines[20], u"... and 5 more"_qs);
    QCOMPARE(lines[21], u"Nothing was written"_qs);
    QCOMPARE(countOf(backend), 0);
}

void TestTransfer::importDryRunAndReplace_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("entries");
    QTest::newRow("dry run") << QStringList { u"--dry-run"_qs } << 0
                             << u"all values are valid; 2 entries would be added (nothing was "
                                "written)"_qs
                             << 5;
    QTest::newRow("dry run, replace")
        << QStringList { u"--dry-run"_qs, u"--replace"_qs } << 0
        << u"2 entries would replace the 5 entries of the catalogue"_qs << 5;
    QTest::newRow("replace without a terminal")
        << QStringList { u"--replace"_qs } << 1 << u"--yes replaces them without asking"_qs << 5;
    QTest::newRow("replace, yes") << QStringList { u"--replace"_qs, u"--yes"_qs } << 0
                                  << u"Replaced the 5 entries of the catalogue by 2 entries"_qs
                                  << 2;
}

void TestTransfer::importDryRunAndReplace()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(int, entries);
    for (const Backend &backend : TestSupport::backends()) {
        Tool tool;
        refill(backend);
        tool.use(backend);
        writeFile(tool.file(u"list.csv"_qs), "title\na\nb\n");
        const ProcessOutput done = tool.run(QStringList { u"import"_qs, u"list.csv"_qs } + options);
        VERIFY_RUN(done, exitCode);
        QVERIFY2((done.out + done.err).contains(message), qPrintable(done.out + done.err));
        QCOMPARE(countOf(backend), entries);
    }
}

void TestTransfer::exportedSheetImportsAsItWasExported_data()
{
    TestSupport::addBackendColumn();
    TestSupport::addBackendRows();
}

void TestTransfer::exportedSheetImportsAsItWasExported()
{
    QFETCH(QString, backend);
    const Backend catalogue = TestSupport::backendNamed(backend);
    Tool tool;
    TestSupport::recreateCatalogue(catalogue);
    TestSupport::exec(catalogue, TestRows::sortAndFind());
    TestSupport::exec(catalogue, edgeRows());
    const QString columns = allColumns.mid(4); // all but Id
    const QList<QStringList> rows = rowsOf(catalogue, columns);

    // The export's own writer, over the program's result set, in the delivered column order.
    {
        Settings settings(TestSupport::writeSettings(tool.file(u"export"_qs), catalogue));
        DatabaseConnection connection(settings);
        ResultSet query(connection);
        query.setObjectName(u"ADOQuery1"_qs);
        TestSupport::selectCatalogue(query);
        query.open();
        const QStringList titles { u"序号"_qs, u"法律、法规、技术标准名称"_qs,
            u"发文号或标准编号、修订情况"_qs, u"最新发布日期"_qs, u"最新施行日期"_qs,
            u"发布部门"_qs, u"有效性"_qs, u"查看电子文档"_qs, u"失效日期"_qs, u"类型1"_qs,
            u"类型2"_qs, u"媒质"_qs };
        QList<ExportColumn> exported;
        const QStringList names = allColumns.split(u", "_qs);
        for (qsizetype i = 0; i < titles.size(); ++i)
            exported.append({ titles[i], query.findField(names[i]) });
        QFile file(tool.file(u"导出.xls"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly));
        XlsExport::write(exported, query, file);
    }

    TestSupport::recreateCatalogue(catalogue);
    tool.use(catalogue);
    const ProcessOutput imported = tool.run({ u"import"_qs, u"导出.xls"_qs });
    VERIFY_RUN(imported, 0);
    // Characters outside GBK are "?" in the sheet, as the export writes them.
    QList<QStringList> expected = rows;
    for (QStringList &row : expected) {
        for (QString &value : row)
            value = throughGbk(value);
    }
    QVERIFY(expected[8][0] != rows[8][0]);
    QCOMPARE(rowsOf(catalogue, columns), expected);
}

void TestTransfer::importExcelWorkbook()
{
    const Backend backend = TestSupport::postgres();
    Tool tool;
    TestSupport::recreateCatalogue(backend);
    tool.use(backend);
    // An Excel 97-2003 workbook as other programs write it: a compound document,
    // shared strings, dates as numbers with a date format.
    const QString script = uR"(
import datetime, sys, xlwt
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("目录")
date = xlwt.easyxf(num_format_str="yyyy-mm-dd")
for c, name in enumerate(["序号", "法律、法规、技术标准名称", "最新发布日期", "有效性", "媒质"]):
    sheet.write(0, c, name)
sheet.write(1, 0, 1)
sheet.write(1, 1, "中华人民共和国安全生产法")
sheet.write(1, 2, datetime.date(2021, 6, 10), date)
sheet.write(1, 3, True)
sheet.write(1, 4, "电子版")
sheet.write(2, 1, "消防法")
sheet.write(2, 2, "2019-04-23")
sheet.write(2, 3, 0)
book.save(sys.argv[1])
)"_qs;
    const ProcessOutput written = TestSupport::runProcess(
        u"/usr/bin/python3"_qs, { u"-c"_qs, script, tool.file(u"list.xls"_qs) });
    VERIFY_RUN(written, 0);
    const ProcessOutput imported = tool.run({ u"import"_qs, u"list.xls"_qs });
    VERIFY_RUN(imported, 0);
    QCOMPARE(rowsOf(backend, u"title, Date_publish, Valid, media"_qs),
        (QList<QStringList> {
            { u"中华人民共和国安全生产法"_qs, u"2021-06-10"_qs, u"1"_qs, u"电子版"_qs },
            { u"消防法"_qs, u"2019-04-23"_qs, u"0"_qs, u"<NULL>"_qs } }));
}

QTEST_GUILESS_MAIN(TestTransfer)
#include "tst_transfer.moc"
