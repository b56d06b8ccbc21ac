#pragma once

#include <QString>
#include <QStringList>

class QTextStream;
class Settings;
class BackupFile;

// Writes every entry of the configured catalogue into a new SQLite file with
// the embedded schema, Ids kept, from one consistent read. The file is built
// beside its final name and renamed into place when complete.
class Backup
{
public:
    // schema: the statements that create the embedded catalogue's table.
    Backup(const Settings &settings, QStringList schema, QTextStream &out, QTextStream &err);

    // Throws AdminError; an existing file is refused unless replace is set.
    void run(const QString &path, bool replace);

private:
    // Copies the catalogue's entries into the new file's table.
    qint64 write(BackupFile &backup);

    const Settings &m_settings;
    QStringList m_schema;
    QTextStream &m_out;
    QTextStream &m_err;
};
