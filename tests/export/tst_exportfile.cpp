// The export's file as an unprivileged user meets it (root may write to any
// folder, so as root the writer runs as "nobody"): an existing file is
// replaced with its permissions kept, also a writable one in a folder that
// may not be written to; what may not be written stays as it was.
#include "processrun.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Output = TestSupport::ProcessOutput;

const QByteArray earlier = "earlier content";
const QByteArray written = "written by the export";

int modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestExportFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void replacing_data();
    void replacing();

private:
    // Gives the path to the unprivileged user.
    void handOver(const QString &path) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_writer;
    bool m_asRoot = false;
    int m_cases = 0;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

void TestExportFile::initTestCase()
{
    m_asRoot = geteuid() == 0;
    if (m_asRoot) {
        const passwd *nobody = getpwnam("nobody");
        if (!nobody || QStandardPaths::findExecutable(u"setpriv"_qs).isEmpty())
            QSKIP("running as root without a user nobody or setpriv");
        m_uid = nobody->pw_uid;
        m_gid = nobody->pw_gid;
    }
    // A folder that the unprivileged user can reach (the build tree and
    // TMPDIR may be private to root); the writer is copied there.
    m_dir = std::make_unique<QTemporaryDir>(
        (m_asRoot ? u"/tmp"_qs : QDir::tempPath()) + u"/torvenna-exportfile-XXXXXX"_qs);
    QVERIFY(m_dir->isValid());
    QVERIFY(QFile::setPermissions(m_dir->path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther
            | QFile::ExeGroup));
    m_writer = m_dir->filePath(u"writer"_qs);
    QVERIFY(QFile::copy(QStringLiteral(EXPORTFILE_WRITER), m_writer));
    QVERIFY(QFile::setPermissions(m_writer,
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
            | QFile::ExeGroup));
}

void TestExportFile::handOver(const QString &path) const
{
    if (m_asRoot)
        QVERIFY(chown(QFile::encodeName(path).constData(), m_uid, m_gid) == 0);
}

void TestExportFile::replacing_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<int>("fileMode"); // 0: no file
    QTest::addColumn<bool>("replaced");

    QTest::newRow("existing file: replaced, its mode kept") << true << 0640 << true;
    QTest::newRow("new file") << true << 0 << true;
    QTest::newRow("writable file in a read-only folder: replaced in place")
        << false << 0640 << true;
    QTest::newRow("new file in a read-only folder: refused") << false << 0 << false;
    QTest::newRow("read-only file in a read-only folder: refused") << false << 0440 << false;
    QTest::newRow("read-only file in a writable folder: refused") << true << 0440 << false;
}

void TestExportFile::replacing()
{
    QFETCH(bool, folderWritable);
    QFETCH(int, fileMode);
    QFETCH(bool, replaced);

    const QString folder = m_dir->filePath(u"case%1"_qs.arg(++m_cases));
    QVERIFY(QDir().mkpath(folder));
    handOver(folder);
    const QString target = folder + u"/目录.xls"_qs;
    if (fileMode) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(earlier), earlier.size());
        file.close();
        handOver(target);
        QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(fileMode)) == 0);
    }
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), folderWritable ? 0755 : 0555) == 0);
    const auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });

    QStringList command { m_writer, target, QString::fromLatin1(written) };
    if (m_asRoot) {
        command = QStringList {
            u"--reuid=%1"_qs.arg(m_uid), u"--regid=%1"_qs.arg(m_gid), u"--clear-groups"_qs, u"--"_qs
        } + command;
        command.prepend(u"setpriv"_qs);
    }
    const Output run = TestSupport::runProcess(command.first(), command.mid(1));

    if (!replaced) {
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err.trimmed(), u"Cannot create file "_qs + target);
        QCOMPARE(QFile::exists(target), fileMode != 0);
        if (fileMode)
            QCOMPARE(contentOf(target), earlier);
    } else {
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(contentOf(target), written);
        if (fileMode)
            QCOMPARE(modeOf(target), fileMode);
    }
    // Nothing else is left in the folder.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QFile::exists(target) ? QStringList { u"目录.xls"_qs } : QStringList());
}

QTEST_GUILESS_MAIN(TestExportFile)
#include "tst_exportfile.moc"
