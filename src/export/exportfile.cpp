#include "exportfile.h"

#include "exporterror.h"
#include "exportmessages.h"

#include <QFileInfo>

ExportFile::ExportFile(const QString &path)
    : m_path(path)
    , m_file(path)
{
    // A writable file in a folder that the user may not write to (a shared
    // folder set up that way) can have no temporary file beside it: it is
    // written in place, as it stands, its permissions kept.
    const QFileInfo target(path);
    if (target.isFile() && target.isWritable() && !QFileInfo(target.absolutePath()).isWritable())
        m_file.setDirectWriteFallback(true);
    // Unbuffered: the writer hands over large blocks and checks each one.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ExportError(ExportMessages::cannotCreateFile(m_path));
}

void ExportFile::commit()
{
    if (m_file.commit())
        return;
    if (m_file.error() == QFileDevice::RenameError)
        throw ExportError(ExportMessages::cannotCreateFile(m_path));
    throw ExportError(ExportMessages::streamWriteError());
}
