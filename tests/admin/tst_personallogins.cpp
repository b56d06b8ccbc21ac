// Follows the README's "A login for each person" as written, against the
// test server: its superuser stands in for "sudo -u postgres" on the server.
#include "data/dataerror.h"
#include "processrun.h"
#include "serverroles.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {

using Output = TestSupport::ProcessOutput;

const QString personPassword = QStringLiteral("a password of one's own");

QString count(const TestSupport::Backend &login)
{
    return TestSupport::query(login, u"SELECT COUNT(*) FROM law_regulations"_qs).value(0).value(0);
}

// The server's refusal of a statement, empty when it ran.
QString errorOf(const TestSupport::Backend &login, const QString &sql)
{
    try {
        TestSupport::query(login, sql);
    } catch (const DataError &error) {
        return error.message();
    }
    return QString();
}

} // namespace

class TestPersonalLogins : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void readmeStepsGiveEachPersonTheirRights();

private:
    // A server command of the README, with "sudo -u postgres" and the port made
    // the test server's; createuser's password question is answered from the input.
    Output onServer(QString line) const;
    Output admin(const QStringList &arguments, const QByteArray &input = QByteArray()) const;

    QStringList m_lines; // the section's commands, in order
    QTemporaryDir m_dir;
    QProcessEnvironment m_workstation;
};

void TestPersonalLogins::initTestCase()
{
    const QString section = TestSupport::readmeSection(u"### A login for each person"_qs);
    QVERIFY(!section.isEmpty());
    for (const QString &line : section.split(u'\n')) {
        if (line.startsWith(u"    ") && !line.trimmed().isEmpty())
            m_lines << line.trimmed();
    }
    QVERIFY(!m_lines.isEmpty());

    // The workstation: its own settings and a data source TorvennaShared that
    // reaches the test server as the README's section does.
    QVERIFY(m_dir.isValid());
    QFile shared(qEnvironmentVariable("ODBCINI"));
    QVERIFY(shared.open(QIODevice::ReadOnly));
    QFile odbcIni(m_dir.filePath(u"odbc.ini"_qs));
    QVERIFY(odbcIni.open(QIODevice::WriteOnly));
    odbcIni.write(shared.readAll().replace("[TorvennaTestPG]", "[TorvennaShared]"));
    odbcIni.close();
    m_workstation = QProcessEnvironment::systemEnvironment();
    m_workstation.insert(u"ODBCINI"_qs, odbcIni.fileName());
    m_workstation.insert(u"XDG_CONFIG_HOME"_qs, m_dir.filePath(u"config"_qs));
}

void TestPersonalLogins::cleanup()
{
    ServerRoles::remove({ u"wang"_qs, u"li"_qs, u"admin"_qs });
}

Output TestPersonalLogins::onServer(QString line) const
{
    const QString prefix = u"sudo -u postgres "_qs;
    if (!line.startsWith(prefix))
        return { -1, {}, u"not a server command: "_qs + line };
    line = line.mid(prefix.size());
    line.replace(u" -p PORT "_qs, u" -p %1 "_qs.arg(qEnvironmentVariable("TORVENNA_TEST_PG_PORT")));
    line.replace(u"/tmp/"_qs, TestSupport::sourceDir() + u"/data/"_qs);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const TestSupport::Backend super = TestSupport::postgresSuperuser();
    environment.insert(u"PGHOST"_qs, u"127.0.0.1"_qs);
    environment.insert(u"PGUSER"_qs, super.user);
    environment.insert(u"PGPASSWORD"_qs, super.password);
    QProcess process;
    process.setProcessEnvironment(environment);
    // Without a terminal, createuser reads the password twice from standard input.
    process.setChildProcessModifier([] { setsid(); });
    process.start(u"/bin/sh"_qs, { u"-c"_qs, line });
    process.write((personPassword + u'\n' + personPassword + u'\n').toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        process.kill();
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()) };
}

Output TestPersonalLogins::admin(const QStringList &arguments, const QByteArray &input) const
{
    return TestSupport::runProcess(
        QStringLiteral(TORVENNA_ADMIN_BINARY), arguments, { m_workstation, input, {}, 60000 });
}

void TestPersonalLogins::readmeStepsGiveEachPersonTheirRights()
{
    // The shared server's steps before this section: the table and the sample.
    const TestSupport::Backend owner = TestSupport::postgres();
    TestSupport::recreateCatalogue(owner);
    TestSupport::loadSampleCatalogue(owner);

    QStringList workstation;
    QString historyQuery;
    for (const QString &line : std::as_const(m_lines)) {
        if (line.startsWith(u"scp "))
            continue; // the files are in data/
        if (line.startsWith(u"torvenna-admin ")) {
            workstation << line;
            continue;
        }
        if (line.contains(u"FROM law_regulations_history")) {
            historyQuery = line;
            continue;
        }
        const Output done = onServer(line);
        QVERIFY2(done.exitCode == 0, qPrintable(line + u'\n' + done.err));
    }
    QVERIFY(!historyQuery.isEmpty());

    // Each person's steps, as wang (a writer) and as li (a reader).
    QCOMPARE(workstation.size(), 4);
    QVERIFY(workstation.contains(u"torvenna-admin set-user wang"_qs));
    for (const QString &person : { u"wang"_qs, u"li"_qs }) {
        Output done;
        for (QString line : std::as_const(workstation)) {
            line.replace(u"set-user wang"_qs, u"set-user "_qs + person);
            const bool check = line.endsWith(u" check");
            done = admin(line.split(u' ').mid(1),
                line.endsWith(u" set-password") ? personPassword.toUtf8() + '\n' : QByteArray());
            QVERIFY2(check || done.exitCode == 0, qPrintable(line + u'\n' + done.err));
        }
        if (person == u"wang") {
            QCOMPARE(done.exitCode, 0);
            QVERIFY2(done.out.startsWith(u"OK: 69 entries in law_regulations through "
                                         "TorvennaShared, PostgreSQL 15."_qs),
                qPrintable(done.out));
        } else {
            QCOMPARE(done.exitCode, 1);
            QVERIFY2(done.err.contains(u"can read the 69 entries in law_regulations through "
                                       "TorvennaShared but not write"_qs),
                qPrintable(done.err));
        }
    }

    // The old shared role has no right left; the people have theirs.
    TestSupport::Backend person = owner;
    QVERIFY(!errorOf(owner, u"SELECT COUNT(*) FROM law_regulations"_qs).isEmpty());
    person.user = u"li"_qs;
    person.password = personPassword;
    QVERIFY(errorOf(person, u"UPDATE law_regulations SET media = 'x' WHERE Id = 42"_qs)
                .contains(u"permission denied for table law_regulations"_qs));
    person.user = u"wang"_qs;
    QCOMPARE(
        errorOf(person, u"UPDATE law_regulations SET media = '光盘' WHERE Id = 42"_qs), QString());
    QVERIFY(!errorOf(person, u"SELECT COUNT(*) FROM law_regulations_history"_qs).isEmpty());
    person.user = u"admin"_qs;
    QCOMPARE(errorOf(person, u"SELECT COUNT(*) FROM law_regulations_history"_qs), QString());

    // The README's query of one entry's changes.
    const Output changes = onServer(historyQuery);
    QVERIFY2(changes.exitCode == 0, qPrintable(changes.err));
    const QStringList lines = changes.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4); // title, rule, one change, the count
    QVERIFY2(lines.at(2).contains(u"| wang  | UPDATE |"_qs), qPrintable(changes.out));
    QVERIFY2(lines.at(2).contains(u"\"media\": \"光盘\""_qs), qPrintable(changes.out));

    // A reader's backup; the administrator's login restores it, a writer's may not.
    const auto as = [&](const QString &login, const QStringList &arguments) {
        admin({ u"set-user"_qs, login });
        admin({ u"set-password"_qs }, personPassword.toUtf8() + '\n');
        return admin(arguments);
    };
    const QString backup = m_dir.filePath(u"backup.db"_qs);
    Output done = as(u"li"_qs, { u"backup"_qs, backup });
    QVERIFY2(done.exitCode == 0, qPrintable(done.err));
    person.user = u"admin"_qs;
    QCOMPARE(errorOf(person, u"DELETE FROM law_regulations WHERE Id > 60"_qs), QString());
    done = as(u"wang"_qs, { u"restore"_qs, backup, u"--yes"_qs });
    QCOMPARE(done.exitCode, 1);
    QCOMPARE(count(person), u"60"_qs);
    done = as(u"admin"_qs, { u"restore"_qs, backup, u"--yes"_qs });
    QVERIFY2(done.exitCode == 0, qPrintable(done.err));
    QCOMPARE(count(person), u"69"_qs);

    // Adding entries from a file needs no more than the writing group.
    QFile csv(m_dir.filePath(u"entries.csv"_qs));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("title,publisher\n安全评价通则,应急管理部\n");
    csv.close();
    done = as(u"wang"_qs, { u"import"_qs, csv.fileName() });
    QVERIFY2(done.exitCode == 0, qPrintable(done.err));
    QCOMPARE(count(person), u"70"_qs);
}

QTEST_GUILESS_MAIN(TestPersonalLogins)
#include "tst_personallogins.moc"
