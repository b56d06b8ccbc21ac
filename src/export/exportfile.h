#pragma once

#include <QSaveFile>
#include <QString>

// The file an export writes to. The data goes to a temporary file beside the
// target, which takes the target's place only on commit(): a failed export
// leaves an earlier file as it was and no half-written file behind. A
// replaced file keeps its permissions. Only a writable file in a folder that
// may not be written to is written in place.
class ExportFile
{
public:
    // Throws ExportError("Cannot create file <path>") when the file cannot be
    // created, or an existing one may not be written or replaced.
    explicit ExportFile(const QString &path);

    QIODevice &device() { return m_file; }

    // Puts the file in place. Throws ExportError("Stream write error") when the
    // data did not all reach the disk.
    void commit();

private:
    QString m_path;
    QSaveFile m_file;
};
