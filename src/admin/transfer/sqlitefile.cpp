#include "sqlitefile.h"

#include <QFile>
#include <sqlite3.h>
#include <unistd.h>

namespace SqliteFile {

bool fitsConnectionString(const QString &path)
{
    for (const QChar c : path) {
        if (c == u';' || c == u'{' || c == u'}' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString connectionString(const QString &path, bool create)
{
    // The busy timeout as for the embedded catalogue: about 5 s, not 200 s.
    return QStringLiteral("Driver=SQLite3;Database=%1;NoCreat=%2;Timeout=2500")
        .arg(path, create ? QStringLiteral("0") : QStringLiteral("1"));
}

bool hasSqliteHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

bool sync(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0;
}

void withoutMemoryStatistics()
{
    // SQLITE_MISUSE once the library is in use: it then keeps them.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

} // namespace SqliteFile
