// The run, set-up and screenshot commands as a user meets them.
#include "processrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Output = TestSupport::ProcessOutput;

QString script(const char *name)
{
    return QStringLiteral(TORVENNA_SOURCE_DIR "/scripts/") + QLatin1String(name);
}

Output runScript(const QString &path, const QStringList &arguments,
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    return TestSupport::runProcess(path, arguments, { environment, {}, {}, 240000 });
}

QStringList packagesOf(const QString &purpose)
{
    const Output listed = runScript(script("setup.sh"), { u"--packages"_qs, purpose });
    return listed.exitCode == 0 ? listed.out.split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

} // namespace

class TestScripts : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void packagesByPurpose_data();
    void packagesByPurpose();
    void runCommandWithoutADisplay();
    void screenshotInTheCLocale();
    void testFilesStayInTheBuildTree();

private:
    // The environment of a user who has nothing of the project yet, in the build tree.
    QProcessEnvironment freshUser() const;

    std::unique_ptr<QTemporaryDir> m_home;
};

void TestScripts::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

QProcessEnvironment TestScripts::freshUser() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"BUILD_DIR"_qs, QStringLiteral(TORVENNA_BUILD_DIR));
    environment.insert(u"HOME"_qs, m_home->path());
    environment.insert(u"XDG_CONFIG_HOME"_qs, m_home->filePath(u".config"_qs));
    environment.insert(u"XDG_DATA_HOME"_qs, m_home->filePath(u".local/share"_qs));
    environment.insert(u"ODBCINI"_qs, m_home->filePath(u".odbc.ini"_qs));
    return environment;
}

void TestScripts::packagesByPurpose_data()
{
    QTest::addColumn<QString>("purpose");
    QTest::addColumn<QString>("package");
    QTest::addColumn<bool>("listed");

    // What the program loads or starts at run time, besides what it is built from.
    for (const char *package :
        { "qt6-base-dev", "libsodium-dev", "unixodbc-dev", "libodbc2", "libsqliteodbc",
            "odbc-postgresql", "odbcinst", "xdg-utils", "file", "fonts-arphic-uming" }) {
        QTest::newRow(qPrintable(u"run: "_qs + QLatin1String(package)))
            << u"run"_qs << QString::fromLatin1(package) << true;
    }
    // A workstation gets no database server and no test tool.
    for (const char *package : { "postgresql", "postgresql-15", "python3", "xvfb", "lintian",
             "dbus-x11", "clang-format", "shellcheck", "imagemagick" }) {
        QTest::newRow(qPrintable(u"run without "_qs + QLatin1String(package)))
            << u"run"_qs << QString::fromLatin1(package) << false;
    }
    // The suite also checks the scripts and the sources' format.
    for (const char *package : { "xdg-utils", "postgresql-15", "python3", "python3-xlrd", "xvfb",
             "x11-utils", "imagemagick", "dbus-x11", "dpkg-dev", "file", "lintian",
             "desktop-file-utils", "appstream", "shellcheck", "clang-format" }) {
        QTest::newRow(qPrintable(u"test: "_qs + QLatin1String(package)))
            << u"test"_qs << QString::fromLatin1(package) << true;
    }
    QTest::newRow("develop: clang-format") << u"develop"_qs << u"clang-format"_qs << true;
    QTest::newRow("package: dpkg-dev") << u"package"_qs << u"dpkg-dev"_qs << true;
    QTest::newRow("package without postgresql-15") << u"package"_qs << u"postgresql-15"_qs << false;
}

void TestScripts::packagesByPurpose()
{
    QFETCH(QString, purpose);
    QFETCH(QString, package);
    QFETCH(bool, listed);

    QStringList packages = packagesOf(purpose);
    QVERIFY(!packages.isEmpty());
    QCOMPARE(packages.contains(package), listed);
    QCOMPARE(packages.removeDuplicates(), 0);
}

void TestScripts::runCommandWithoutADisplay()
{
    QProcessEnvironment environment = freshUser();
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QLatin1String(name));

    const Output run = runScript(script("run.sh"), {}, environment);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(u"needs a desktop session"_qs), qPrintable(run.err));
    QVERIFY(!run.err.contains(u"Reinstalling"_qs));
    // Stopped before the first run's set-up.
    QVERIFY(!QFileInfo::exists(m_home->filePath(u".config/Torvenna/laws.ini"_qs)));
}

void TestScripts::screenshotInTheCLocale()
{
    QProcessEnvironment environment = freshUser();
    for (const char *name : { "LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE" })
        environment.remove(QLatin1String(name));
    const QString shot = m_home->filePath(u"shot.png"_qs);

    const Output taken = runScript(script("screenshot.sh"), { shot }, environment);
    QVERIFY2(taken.exitCode == 0, qPrintable(taken.out + taken.err));
    const QImage image(shot);
    QCOMPARE(image.size(), QSize(1600, 1000));
    // The README's picture: the main window alone, cut from the screen.
    const QImage window(m_home->filePath(u"shot-window.png"_qs));
    QVERIFY(!window.isNull());
    QVERIFY(window.width() < image.width() && window.height() < image.height());
}

void TestScripts::testFilesStayInTheBuildTree()
{
    // An interrupted test leaves its settings and passwords here, where the
    // next start of the test command wipes them.
    const QString folder = QStringLiteral(TORVENNA_BUILD_DIR "/test-env/tmp");
    QCOMPARE(
        QFileInfo(QDir::tempPath()).canonicalFilePath(), QFileInfo(folder).canonicalFilePath());
    QCOMPARE(QFile::permissions(folder)
            & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(m_home->path().startsWith(QDir::tempPath() + u'/'));
}

QTEST_GUILESS_MAIN(TestScripts)
#include "processrun.h"
#include "tst_scripts.moc"
