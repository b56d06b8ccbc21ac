#include "settings.h"

#include "dataerror.h"
#include "messages.h"
#include "passwordhash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>
#include <QStringView>
#include <utility>

namespace {

const QString dataSourceNameKey = QStringLiteral("DataSourceName");
const QString databaseUserKey = QStringLiteral("DatabaseUser");
const QString databasePasswordKey = QStringLiteral("DatabasePassword");
const QString unlockPasswordKey = QStringLiteral("UnlockPassword");

constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions privateFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Four short values and their keys; anything far larger is something else.
constexpr qint64 maxFileBytes = 1024 * 1024;

// UTF-8 text whose lines are all blank, comments, [section] headers or
// key=value pairs, as QSettings reads them without a format error.
bool isIniText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError() || text.contains(QChar(0)))
        return false;
    bool continued = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        const bool continuation = continued;
        continued = line.endsWith(u'\\') || line.endsWith(u"\\\r");
        if (continuation)
            continue;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') ? !line.endsWith(u']') : !line.contains(u'='))
            return false;
    }
    return true;
}

} // namespace

Settings::Settings()
    : m_filePath(defaultFilePath())
{
}

Settings::Settings(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QString Settings::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Torvenna/laws.ini");
}

QString Settings::dataSourceName() const
{
    return value(dataSourceNameKey);
}

QString Settings::databaseUser() const
{
    return value(databaseUserKey);
}

QString Settings::databasePassword() const
{
    const QString password = value(databasePasswordKey);
    // As libpq does for .pgpass: a password that others can read is not used.
    if (!password.isEmpty() && readableByOthers())
        throw DataError(Messages::passwordFileReadable(m_filePath));
    return password;
}

bool Settings::hasDatabasePassword() const
{
    return !valueIfReadable(databasePasswordKey).isEmpty();
}

bool Settings::readableByOthers() const
{
#ifdef Q_OS_WIN
    return false;
#else
    return QFileInfo::exists(m_filePath)
        && (QFile::permissions(m_filePath) & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
#endif
}

bool Settings::hasUnlockPassword() const
{
    return PasswordHash::isHash(valueIfReadable(unlockPasswordKey));
}

bool Settings::unlockPasswordDamaged() const
{
    const QString stored = valueIfReadable(unlockPasswordKey);
    return !stored.isEmpty() && !PasswordHash::isHash(stored);
}

bool Settings::checkUnlockPassword(const QString &candidate) const
{
    const QString stored = valueIfReadable(unlockPasswordKey);
    return !stored.isEmpty() && PasswordHash::verify(stored, candidate);
}

void Settings::setDataSourceName(const QString &value)
{
    setValue(dataSourceNameKey, value);
}

void Settings::setDatabaseUser(const QString &value)
{
    setValue(databaseUserKey, value);
}

void Settings::setDatabasePassword(const QString &value)
{
    setValue(databasePasswordKey, value);
}

void Settings::setUnlockPassword(const QString &password)
{
    setValue(unlockPasswordKey, PasswordHash::hash(password));
}

void Settings::clearUnlockPassword()
{
    remove(unlockPasswordKey);
}

void Settings::checkFile() const
{
    const QFileInfo info(m_filePath);
    if (!info.exists())
        return;
    // QSettings reads an unreadable file as an empty one.
    QFile file(m_filePath);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        throw DataError(Messages::settingsNotReadable(m_filePath));
    // QSettings would read what it can of a damaged file and write back only
    // that; it reports the damage once per process, so the file is checked here.
    if (file.size() > maxFileBytes || !isIniText(file.read(maxFileBytes)))
        throw DataError(Messages::notASettingsFile(m_filePath));
}

QString Settings::value(const QString &key) const
{
    checkFile();
    return valueIfReadable(key);
}

QString Settings::valueIfReadable(const QString &key) const
{
    // A fresh QSettings per call, so that a change by another process shows at once.
    const QSettings settings(m_filePath, QSettings::IniFormat);
    const QVariant v = settings.value(key);
    if (settings.status() != QSettings::NoError)
        return QString();
    // An unquoted comma in a hand-edited file makes QSettings read a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(u',');
    return v.toString();
}

void Settings::setValue(const QString &key, const QString &value)
{
    checkFile();
    preparePrivateFile();
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.setValue(key, value);
    finishWrite(settings);
}

void Settings::remove(const QString &key)
{
    checkFile();
    preparePrivateFile();
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.remove(key);
    finishWrite(settings);
}

void Settings::preparePrivateFile() const
{
    const QFileInfo info(m_filePath);
    const QString folder = info.absolutePath();
    if (!QFileInfo::exists(folder)) {
        const QFileInfo folderInfo(folder);
        QDir().mkpath(folderInfo.absolutePath());
        if (!QDir().mkdir(folder, privateFolder) && !QFileInfo(folder).isDir())
            throw DataError(Messages::settingsNotWritable(m_filePath));
    }
    if (info.exists() && !info.isFile())
        throw DataError(Messages::settingsNotWritable(m_filePath));
    if (info.exists()) {
        // Private before QSettings rewrites it: its save keeps the old file's mode.
        if (!QFile::setPermissions(m_filePath, privateFile))
            throw DataError(Messages::settingsNotWritable(m_filePath));
        return;
    }
    QFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, privateFile)
        && !QFileInfo::exists(m_filePath))
        throw DataError(Messages::settingsNotWritable(m_filePath));
}

void Settings::finishWrite(QSettings &settings) const
{
    settings.sync();
    if (settings.status() != QSettings::NoError || !QFile::setPermissions(m_filePath, privateFile))
        throw DataError(Messages::settingsNotWritable(m_filePath));
}
