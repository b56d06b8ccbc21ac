#include "tablesource.h"

#include "adminerror.h"
#include "transfermessages.h"

#include <QFile>

namespace {

// The compound document that holds an Excel 97-2003 workbook.
const QByteArray compoundDocument("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// A bare BIFF stream starts with a BOF record: 0x0809 (BIFF 5 and 8, and the
// program's exports), 0x0409, 0x0209 or 0x0009 (BIFF 2 to 4).
bool isBiffStream(const QByteArray &start)
{
    if (start.size() < 4)
        return false;
    const auto type = quint16(quint8(start[0]) | quint8(start[1]) << 8);
    const auto length = quint16(quint8(start[2]) | quint8(start[3]) << 8);
    const bool bof = type == 0x0809 || type == 0x0409 || type == 0x0209 || type == 0x0009;
    return bof && length >= 4 && length <= 16;
}

} // namespace

std::unique_ptr<TableSource> openTableSource(const QString &path, const QString &encoding)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AdminError(TransferMessages::cannotRead(path));
    const QByteArray start = file.read(8);
    file.close();
    if (start.isEmpty())
        throw AdminError(TransferMessages::emptyFile(path));
    if (start == compoundDocument)
        return openXlsSource(path);
    if (isBiffStream(start))
        return openBiffStreamSource(path);
    return openCsvSource(path, encoding);
}
