// The SQL files an administrator runs with psql on the shared server, run as
// the README runs them: the sample catalogue goes only into an empty table,
// and the rights and the history scripts can be run again without a change.
#include "data/dataerror.h"
#include "serverroles.h"
#include "testsupport.h"

#include <QTest>

class TestServerFiles : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void sampleOnlyIntoAnEmptyCatalogue_data();
    void sampleOnlyIntoAnEmptyCatalogue();
    void rightsAndHistoryRunAgain();

private:
    static QString count(const TestSupport::Backend &backend);
};

void TestServerFiles::cleanup()
{
    ServerRoles::remove({});
}

QString TestServerFiles::count(const TestSupport::Backend &backend)
{
    return TestSupport::query(backend, u"SELECT COUNT(*) FROM law_regulations"_qs)
        .value(0)
        .value(0);
}

void TestServerFiles::sampleOnlyIntoAnEmptyCatalogue_data()
{
    TestSupport::addBackendColumn();
    TestSupport::addBackendRows();
}

void TestServerFiles::sampleOnlyIntoAnEmptyCatalogue()
{
    QFETCH(QString, backend);
    const TestSupport::Backend catalogue = TestSupport::backendNamed(backend);
    TestSupport::recreateCatalogue(catalogue);
    const QString sample = TestSupport::sourceDir() + u"/data/sample-catalogue.sql"_qs;
    QString refusal;
    if (catalogue.isPostgres) {
        QCOMPARE(ServerRoles::psql({ u"-f"_qs, sample }).exitCode, 0);
        const QString loaded = count(catalogue);
        QVERIFY(loaded.toInt() > 60);
        const TestSupport::ProcessOutput again = ServerRoles::psql({ u"-f"_qs, sample });
        QVERIFY(again.exitCode != 0);
        refusal = again.err;
        QCOMPARE(count(catalogue), loaded);
    } else {
        TestSupport::execFile(catalogue, sample);
        const QString loaded = count(catalogue);
        try {
            TestSupport::execFile(catalogue, sample);
        } catch (const DataError &error) {
            refusal = error.message();
        }
        QCOMPARE(count(catalogue), loaded);
    }
    QVERIFY2(refusal.contains(u"load_only_into_an_empty_catalogue"_qs), qPrintable(refusal));
}

void TestServerFiles::rightsAndHistoryRunAgain()
{
    const TestSupport::Backend super = TestSupport::postgresSuperuser();
    TestSupport::recreateCatalogue(TestSupport::postgres());
    const QString rights = u"SELECT relname, relowner::regrole, relacl FROM pg_class "
                           "WHERE relname LIKE 'law_regulations%' ORDER BY relname"_qs;
    const QString database
        = u"SELECT datdba::regrole, datacl FROM pg_database WHERE datname = 'torvenna'"_qs;
    QList<QList<QStringList>> runs;
    for (int run = 0; run < 2; ++run) {
        QVERIFY(ServerRoles::runScript(u"roles-postgresql.sql"_qs));
        QVERIFY(ServerRoles::runScript(u"history-postgresql.sql"_qs));
        runs << TestSupport::query(super, rights) + TestSupport::query(super, database)
                + TestSupport::query(super,
                    u"SELECT count(*) FROM pg_trigger WHERE tgname = 'law_regulations_history'"_qs);
    }
    QCOMPARE(runs.at(1), runs.at(0));
    QCOMPARE(runs.at(0).last(), QStringList { u"1"_qs });
    QCOMPARE(runs.at(0).value(runs.at(0).size() - 2).value(0), u"torvenna_owner"_qs);
}

QTEST_GUILESS_MAIN(TestServerFiles)
#include "tst_serverfiles.moc"
