// Follows the README's steps for moving to a shared PostgreSQL server, as
// written, against the test server, which does not listen on 5432.
#include "data/settings.h"
#include "data/sqlsession.h"
#include "processrun.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

namespace {

using Output = TestSupport::ProcessOutput;

// psqlODBC's logs in the folder that the tests' driver entries name, or
// in another folder.
QStringList psqlodbcLogs(const QString &pattern = u"*"_qs,
    const QString &folder = qEnvironmentVariable("TORVENNA_TEST_ODBC_LOGS"))
{
    QStringList logs;
    const QStringList names = QDir(folder).entryList(
        { u"psqlodbc_"_qs + pattern, u"mylog_"_qs + pattern }, QDir::Files);
    for (const QString &name : names)
        logs << folder + u'/' + name;
    return logs;
}

} // namespace

class TestSharedServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readmeStepsWorkOnAnotherPort();

private:
    Output run(const QString &program, const QStringList &arguments,
        const QByteArray &input = QByteArray()) const;
    // The README's command line with the server's name, port and the built tool put in.
    QStringList filledIn(const QString &line) const;
    // Runs the built program until its window shows, and closes it.
    bool runsWithoutBox(QProcessEnvironment environment, QString *errors) const;

    QString m_section;
    QList<QStringList> m_blocks; // the section's indented code blocks
    QTemporaryDir m_dir;
    QString m_port;
    QProcessEnvironment m_environment;
};

void TestSharedServer::initTestCase()
{
    m_section = TestSupport::readmeSection(u"### Moving to a shared PostgreSQL server"_qs);
    QVERIFY(!m_section.isEmpty());

    QStringList block;
    for (const QString &line : m_section.split(u'\n')) {
        if (line.startsWith(u"       ") && !line.trimmed().isEmpty()) {
            block << line.trimmed();
        } else if (!block.isEmpty()) {
            m_blocks << block;
            block.clear();
        }
    }
    QVERIFY(m_blocks.size() >= 5);

    m_port = qEnvironmentVariable("TORVENNA_TEST_PG_PORT");
    QVERIFY2(!m_port.isEmpty() && m_port != u"5432", "the test server's port");
    QVERIFY(m_dir.isValid());
    const QString home = m_dir.filePath(u"home"_qs);
    QVERIFY(QDir().mkpath(home));
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(u"HOME"_qs, home);
    m_environment.insert(u"XDG_CONFIG_HOME"_qs, home + u"/.config"_qs);
    m_environment.insert(u"XDG_DATA_HOME"_qs, home + u"/.local/share"_qs);
    m_environment.insert(u"ODBCINI"_qs, home + u"/.odbc.ini"_qs);
    // psql asks for it on a terminal.
    m_environment.insert(u"PGPASSWORD"_qs, TestSupport::postgres().password);
    m_environment.remove(u"PGPORT"_qs);
}

Output TestSharedServer::run(
    const QString &program, const QStringList &arguments, const QByteArray &input) const
{
    return TestSupport::runProcess(
        program, arguments, { m_environment, input, TestSupport::sourceDir(), 120000 });
}

QStringList TestSharedServer::filledIn(const QString &line) const
{
    QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    for (QString &word : words) {
        if (word == u"SERVER")
            word = u"127.0.0.1"_qs;
        else if (word == u"PORT")
            word = m_port;
        else if (word == u"torvenna-admin" || word == u"build/src/admin/torvenna-admin")
            word = QStringLiteral(TORVENNA_ADMIN_BINARY);
        else if (word.startsWith(u"/usr/share/torvenna/"))
            word = TestSupport::sourceDir() + u"/data/"_qs + word.section(u'/', -1);
        else if (word == u"torvenna-dsn.ini" || word == u"torvenna-move.db")
            word = m_dir.filePath(word);
    }
    return words;
}

void TestSharedServer::readmeStepsWorkOnAnotherPort()
{
    const TestSupport::Backend server = TestSupport::postgres();
    TestSupport::exec(server, u"DROP TABLE IF EXISTS law_regulations"_qs);

    // An office on the embedded catalogue, with an entry of its own besides the sample.
    const Output installed = run(QStringLiteral(TORVENNA_ADMIN_BINARY), { u"init-default"_qs });
    QVERIFY2(installed.exitCode == 0, qPrintable(installed.out + installed.err));
    const QString embedded
        = m_environment.value(u"XDG_DATA_HOME"_qs) + u"/Torvenna/catalogue.db"_qs;
    const QString allColumns = u"SELECT Id, title, publish_No, Date_publish, Date_Valid, "
                               "publisher, Valid, url, date_invalide, type1, type2, media FROM "
                               "law_regulations ORDER BY Id"_qs;
    QList<QStringList> officeEntries;
    {
        SqlSession session;
        session.driverConnect(u"Driver=SQLite3;Database=%1;NoCreat=1"_qs.arg(embedded));
        session.execute(u"INSERT INTO law_regulations (Id, title, Date_publish, Valid) VALUES "
                        "(500, '本所自编的规程', '1899-12-31', FALSE)"_qs);
        SqlCursor cursor(session, allColumns);
        while (cursor.fetch()) {
            QStringList row;
            for (int c = 1; c <= cursor.columnCount(); ++c)
                row << QString::fromUtf8(cursor.value(c).value_or("<NULL>"));
            officeEntries << row;
        }
    }
    QCOMPARE(officeEntries.size(), 70);

    QStringList psql, admin, dsn;
    for (const QStringList &block : std::as_const(m_blocks)) {
        for (const QString &line : block) {
            // The test command made the role and the database; the port is given.
            if (line.startsWith(u"sudo -u postgres createuser ")
                || line.startsWith(u"sudo -u postgres createdb "))
                QVERIFY2(line.contains(u" -p PORT "), qPrintable(line));
            else if (line.startsWith(u"psql "))
                psql << line;
            else if (line.startsWith(u"torvenna-admin "))
                admin << line;
        }
        if (block.first() == u"[TorvennaShared]")
            dsn = block;
        if (block.first().startsWith(u"host "))
            QVERIFY2(block.first().endsWith(u" scram-sha-256"), qPrintable(block.first()));
    }
    QCOMPARE(psql.size(), 2);
    QVERIFY(psql[0].contains(u"-p PORT"));
    QCOMPARE(admin.size(), 6);
    QVERIFY(admin.first().startsWith(u"torvenna-admin backup "_qs));
    QCOMPARE(admin.at(4), u"torvenna-admin check"_qs);
    QVERIFY(admin.last().startsWith(u"torvenna-admin restore "_qs));

    // 4: the table and the sample catalogue.
    for (const QString &line : std::as_const(psql)) {
        const QStringList words = filledIn(line);
        const Output done = run(words.first(), words.mid(1));
        QVERIFY2(done.exitCode == 0, qPrintable(line + u'\n' + done.err));
    }
    const QString rows
        = TestSupport::query(server, u"SELECT COUNT(*) FROM law_regulations"_qs).value(0).value(0);
    QVERIFY(rows.toInt() > 0);

    // 5: the data source, with the server's name and the port line changed as told.
    QVERIFY(dsn.contains(u"Servername=SERVER"_qs));
    QVERIFY(dsn.contains(u"Port=5432"_qs));
    for (QString &line : dsn) {
        if (line == u"Servername=SERVER")
            line = u"Servername=127.0.0.1"_qs;
        else if (line.startsWith(u"Port="))
            line = u"Port="_qs + m_port;
    }
    QFile file(m_dir.filePath(u"torvenna-dsn.ini"_qs));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write((dsn.join(u'\n') + u'\n').toUtf8());
    file.close();
    const QRegularExpression registering(u"`(odbcinst -i -s -h -f torvenna-dsn.ini)`"_qs);
    const QRegularExpressionMatch found = registering.match(m_section);
    QVERIFY(found.hasMatch());
    const QStringList odbcinst = filledIn(found.captured(1));
    const Output registered = run(odbcinst.first(), odbcinst.mid(1));
    QVERIFY2(registered.exitCode == 0, qPrintable(registered.out + registered.err));

    // 1, 6 and 7: the backup, the settings (set-password reads the password from
    // standard input), the check and the restore, which asks on a terminal (script(1)) first.
    for (const QString &line : std::as_const(admin)) {
        const QStringList words = filledIn(line);
        if (words.value(1) == u"restore") {
            const Output done = run(
                u"script"_qs, { u"-qec"_qs, words.join(u' '), u"/dev/null"_qs }, QByteArray("y\n"));
            QVERIFY2(done.exitCode == 0 && done.out.contains(u"Restored 70 entries"_qs),
                qPrintable(line + u'\n' + done.out + done.err));
            continue;
        }
        const QByteArray input
            = line.endsWith(u"set-password") ? server.password.toUtf8() + '\n' : QByteArray();
        const Output done = run(words.first(), words.mid(1), input);
        QVERIFY2(done.exitCode == 0 && done.err.isEmpty(), qPrintable(line + u'\n' + done.err));
        if (line.endsWith(u" check"))
            QVERIFY2(
                done.out.startsWith(
                    u"OK: %1 entries in law_regulations through TorvennaShared, PostgreSQL 15."_qs
                        .arg(rows)),
                qPrintable(done.out));
    }
    QCOMPARE(TestSupport::query(server, allColumns), officeEntries);
    const Output shown = run(QStringLiteral(TORVENNA_ADMIN_BINARY), { u"show"_qs });
    QVERIFY2(shown.exitCode == 0, qPrintable(shown.out + shown.err));

    // The settings reach the server.
    const QStringList logsBefore = psqlodbcLogs();
    const Settings settings(m_environment.value(u"XDG_CONFIG_HOME"_qs) + u"/Torvenna/laws.ini"_qs);
    QCOMPARE(settings.dataSourceName(), u"TorvennaShared"_qs);
    const QByteArray sharedOdbcIni = qgetenv("ODBCINI");
    qputenv("ODBCINI", m_environment.value(u"ODBCINI"_qs).toLocal8Bit());
    {
        SqlSession session;
        session.connect(
            settings.dataSourceName(), settings.databaseUser(), settings.databasePassword());
        SqlCursor cursor(session, u"SELECT COUNT(*) FROM law_regulations"_qs);
        QVERIFY(cursor.fetch());
        QCOMPARE(QString::fromUtf8(*cursor.value(1)), u"70"_qs);
    }
    qputenv("ODBCINI", sharedOdbcIni);
    // Debian's driver entry logs the close, into the build tree only.
    // The driver names its log psqlodbc_<program>_<user><process id>.log.
    const passwd *user = getpwuid(geteuid());
    QVERIFY(user);
    const QString ownEnd = u"_"_qs + QString::fromLocal8Bit(user->pw_name)
        + QString::number(QCoreApplication::applicationPid()) + u".log"_qs;
    const QString own = u"*"_qs + ownEnd;
    // psqlODBC cuts a log's path to 79 bytes: in a deep build tree its file is
    // cut short or not written at all, but it never lands anywhere else.
    const QString ownPath = qEnvironmentVariable("TORVENNA_TEST_ODBC_LOGS") + u"/psqlodbc_"_qs
        + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + ownEnd;
    if (ownPath.toLocal8Bit().size() <= 79)
        QCOMPARE(psqlodbcLogs(own).size(), 1);
    QCOMPARE(psqlodbcLogs(own, u"/tmp"_qs), QStringList());
    QCOMPARE(psqlodbcLogs(own, QDir::tempPath()), QStringList());

    // And the program opens it without an error box.
    QString errors;
    QVERIFY2(runsWithoutBox(m_environment, &errors), qPrintable(errors));

    // With Debian's driver entries the connections log nothing of their own;
    // only the driver's line at the close is written.
    for (const QString &log : psqlodbcLogs()) {
        if (logsBefore.contains(log))
            continue;
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        for (const QByteArray &line : file.readAll().split('\n'))
            QVERIFY2(line.isEmpty() || line.startsWith("PQfinish: "), line.constData());
        file.close();
        QVERIFY(file.remove());
    }

    // The README's line for the workstation, on a copy of the driver entries: no file at all.
    QString machineWide;
    for (const QStringList &block : std::as_const(m_blocks)) {
        if (block.first().startsWith(u"sed ") && block.first().endsWith(u" /etc/odbcinst.ini"))
            machineWide = block.first();
    }
    QVERIFY(!machineWide.isEmpty());
    QTemporaryDir drivers(m_dir.filePath(u"drivers-XXXXXX"_qs));
    const QString copy = drivers.filePath(u"odbcinst.ini"_qs);
    QVERIFY(QFile::copy(qEnvironmentVariable("ODBCSYSINI") + u"/odbcinst.ini"_qs, copy));
    machineWide.replace(u"/etc/odbcinst.ini"_qs, copy);
    QCOMPARE(run(u"/bin/sh"_qs, { u"-c"_qs, machineWide }).exitCode, 0);
    QProcessEnvironment turnedOff = m_environment;
    turnedOff.insert(u"ODBCSYSINI"_qs, drivers.path());
    QVERIFY2(runsWithoutBox(turnedOff, &errors), qPrintable(errors));
    QCOMPARE(psqlodbcLogs(), logsBefore);
}

bool TestSharedServer::runsWithoutBox(QProcessEnvironment environment, QString *errors) const
{
    environment.insert(
        u"QT_QPA_PLATFORM"_qs, qEnvironmentVariable("QT_QPA_PLATFORM", u"offscreen"_qs));
    environment.insert(u"LD_PRELOAD"_qs, QStringLiteral(BOXRECORDER));
    environment.insert(u"TORVENNA_BOXRECORDER_CLOSE_MAIN"_qs, u"1"_qs);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PROJECTLAWS), {});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    *errors = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
        && !errors->contains(u"box\t"_qs) && errors->contains(u"window\t"_qs);
}

QTEST_GUILESS_MAIN(TestSharedServer)
#include "tst_sharedserver.moc"
