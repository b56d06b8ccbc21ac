// Posting through the data layer to a primary with a synchronous standby, one
// data source naming both as the README writes it (psqlODBC's Pqopt with
// target_session_attrs): the
// primary crashes, the standby is promoted, and the next post reaches it with
// every entry posted before still there.
#include "data/connection.h"
#include "data/dataerror.h"
#include "data/field.h"
#include "data/resultset.h"
#include "data/settings.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

class TestStandby : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void postsFollowThePromotedStandby();

private:
    QString m_password;
    QString m_primaryPort;
    QString m_standbyPort;
    QTemporaryDir m_dir; // the data source of the README
};

void TestStandby::initTestCase()
{
    try {
        TestSupport::runServerScript(u"pair-start"_qs);
    } catch (const std::runtime_error &error) {
        QFAIL(error.what());
    }
    QFile secrets(qEnvironmentVariable("TORVENNA_TEST_BUILD_DIR") + u"/test-env/pair.env"_qs);
    QVERIFY(secrets.open(QIODevice::ReadOnly));
    for (const QByteArray &line : secrets.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(u"TORVENNA_TEST_PAIR_PASSWORD="))
            m_password = text.section(u'=', 1);
        else if (text.startsWith(u"TORVENNA_TEST_PAIR_PRIMARY_PORT="))
            m_primaryPort = text.section(u'=', 1);
        else if (text.startsWith(u"TORVENNA_TEST_PAIR_STANDBY_PORT="))
            m_standbyPort = text.section(u'=', 1);
    }
    QVERIFY(!m_password.isEmpty() && !m_primaryPort.isEmpty() && !m_standbyPort.isEmpty());

    // The README's data source for the two servers, with their addresses and ports.
    QStringList dsn;
    for (const QString &line :
        TestSupport::readmeSection(u"### A standby server"_qs).split(u'\n')) {
        const QString text = line.trimmed();
        if (text == u"[TorvennaShared]")
            dsn = QStringList { text };
        else if (!dsn.isEmpty() && !dsn.last().isEmpty() && line.startsWith(u"       "))
            dsn << text;
        else if (!dsn.isEmpty() && !dsn.last().isEmpty())
            dsn << QString(); // the block's end
    }
    QVERIFY2(dsn.size() > 5, "no data source in the README's \"A standby server\"");
    for (QString &line : dsn) {
        QVERIFY2(!line.startsWith(u"Servername=") && !line.startsWith(u"Port="), qPrintable(line));
        if (line.startsWith(u"Pqopt=")) {
            QVERIFY(line.contains(u"host=PRIMARY,STANDBY port=PORT,PORT "));
            line.replace(u"host=PRIMARY,STANDBY port=PORT,PORT "_qs,
                u"host=127.0.0.1,127.0.0.1 port=%1,%2 "_qs.arg(m_primaryPort, m_standbyPort));
        }
    }
    QVERIFY(m_dir.isValid());
    QFile odbcIni(m_dir.filePath(u"odbc.ini"_qs));
    QVERIFY(odbcIni.open(QIODevice::WriteOnly));
    odbcIni.write((dsn.join(u'\n') + u'\n').toUtf8());
    odbcIni.close();
    qputenv("ODBCINI", QFile::encodeName(odbcIni.fileName()));
}

void TestStandby::cleanupTestCase()
{
    TestSupport::runServerScript(u"pair-stop"_qs);
}

void TestStandby::postsFollowThePromotedStandby()
{
    const Settings settings(TestSupport::writeSettings(m_dir.filePath(u"config"_qs),
        { u"postgresql"_qs, u"TorvennaShared"_qs, u"torvenna"_qs, m_password, true }));
    DatabaseConnection connection(settings);
    ResultSet entries(connection);
    entries.setObjectName(u"ADOQuery1"_qs);
    entries.setSql(u"select * from law_regulations order by Id"_qs);
    entries.setUpdateTable(u"law_regulations"_qs);
    entries.open();

    QStringList posted;
    for (int i = 1; i <= 5; ++i) {
        entries.insert();
        posted << u"条目 %1"_qs.arg(i);
        entries.fieldByName(u"title"_qs)->setText(posted.last());
        entries.post();
    }
    entries.close();
    entries.open();
    entries.first();
    entries.edit();
    posted[0] = u"条目 1（改）"_qs;
    entries.fieldByName(u"title"_qs)->setText(posted[0]);
    entries.post();

    TestSupport::runServerScript(u"pair-crash-primary"_qs);

    // No server takes writes: the lost connection, then a standby that takes
    // none. Each post fails with the connection's message; the entry stays.
    entries.insert();
    const QString typed = u"崩溃后的条目"_qs;
    entries.fieldByName(u"title"_qs)->setText(typed);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            entries.post();
            QFAIL("a post without a primary succeeded");
        } catch (const OdbcError &error) {
            QVERIFY2(
                error.isConnectionLost(), qPrintable(error.sqlState() + u' ' + error.message()));
        }
        QCOMPARE(entries.state(), ResultSet::State::Insert);
        QCOMPARE(entries.fieldByName(u"title"_qs)->asString(), typed);
    }

    TestSupport::runServerScript(u"pair-promote"_qs);
    entries.post();
    posted << typed;
    QCOMPARE(entries.state(), ResultSet::State::Browse);

    // Read again through the same data source: the promoted standby, with every entry.
    entries.close();
    entries.open();
    QStringList stored;
    for (entries.first(); !entries.eof(); entries.next())
        stored << entries.fieldByName(u"title"_qs)->asString();
    QCOMPARE(stored, posted);
    ResultSet server(connection);
    server.setSql(u"select inet_server_port(), pg_is_in_recovery()"_qs);
    server.open();
    QCOMPARE(server.field(0)->asString(), m_standbyPort);
}

QTEST_GUILESS_MAIN(TestStandby)
#include "tst_standby.moc"
