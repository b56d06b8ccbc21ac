/*
 * Looks data sources up through a SqlSession and adds user entries with the odbcinst tool.
 * registerUserDsn() writes the entry to a temporary template, which runOdbcinst() hands to the
 * tool; a failure on that path throws AdminError.
 */
#include "dsnregistry.h"

#include "adminerror.h"
#include "adminmessages.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryFile>

namespace {

const QString odbcinst = QStringLiteral("odbcinst");

} // namespace

DataSourceLookup DsnRegistry::lookUp(const QString &name) const
{
    return SqlSession().lookUpDataSource(name);
}

QString DsnRegistry::problem(const DataSourceLookup &lookup)
{
    switch (lookup.state) {
    case DataSourceLookup::State::NoDriver:
        return AdminMessages::dsnNamesNoDriver();
    case DataSourceLookup::State::DriverMissing:
        return AdminMessages::dsnDriverMissing(lookup.driver);
    // These two states give an empty text.
    case DataSourceLookup::State::Missing:
    case DataSourceLookup::State::Usable:
        break;
    }
    return QString();
}

void DsnRegistry::registerUserDsn(const QString &name, const Attributes &attributes) const
{
    QTemporaryFile templateFile(QDir::tempPath() + QStringLiteral("/torvenna-dsn-XXXXXX.ini"));
    if (!templateFile.open())
        throw AdminError(AdminMessages::cannotCreateFile(templateFile.fileTemplate()));
    // Keys and values are written unescaped, one pair to a line, so a line break in a value would
    // start a new line of the entry.
    QByteArray text = '[' + name.toUtf8() + "]\n";
    for (const auto &[key, value] : attributes)
        text += key.toUtf8() + '=' + value.toUtf8() + '\n';
    // The flush is needed because another process reads the file while it is still open here.
    if (templateFile.write(text) != text.size() || !templateFile.flush())
        throw AdminError(AdminMessages::cannotCreateFile(templateFile.fileName()));

    QString output;
    const int exitCode
        = runOdbcinst({ QStringLiteral("-i"), QStringLiteral("-s"), QStringLiteral("-h"),
                          QStringLiteral("-f"), templateFile.fileName() },
            &output);
    if (exitCode != 0)
        throw AdminError(AdminMessages::toolFailed(odbcinst, output));
}

int DsnRegistry::runOdbcinst(const QStringList &arguments, QString *output) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(odbcinst, arguments);
    if (!process.waitForStarted())
        throw AdminError(AdminMessages::toolNotStarted(odbcinst));
    // The tool then sees the end of its input; otherwise, waiting for an answer, it would block
    // the unlimited wait below.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    *output = QString::fromLocal8Bit(process.readAll());
    // After a crash the exit code means nothing, so this is tested first.
    if (process.exitStatus() != QProcess::NormalExit)
        throw AdminError(AdminMessages::toolFailed(odbcinst, *output));
    return process.exitCode();
}
