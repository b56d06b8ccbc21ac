// A bare BIFF worksheet stream, as the program's export writes it: records
// one after another from byte 0, no compound document and no code-page
// record, text in code page 936. FreeXL reads only compound documents, so
// this small reader takes the cell records (LABEL, NUMBER, RK, BLANK) and
// skips every other record.
#include "adminerror.h"
#include "tablesource.h"
#include "transfermessages.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>
#include <cstring>

namespace {

enum : quint16 {
    Blank = 0x0201,
    Number = 0x0203,
    Label = 0x0204,
    Rk = 0x027E,
    Eof = 0x000A,
};

// The cell value of an RK record: 30 bits of an integer or of a double's
// high bits, possibly divided by 100.
QString rkText(quint32 rk)
{
    double value = 0;
    if (rk & 2) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    if (rk & 1)
        value /= 100;
    return QString::number(value, 'g', 15);
}

class BiffStreamSource : public TableSource
{
public:
    explicit BiffStreamSource(const QString &path);

    bool next(SourceRow &row) override;
    void rewind() override;

private:
    // The next cell record; false at EOF.
    bool readCell(quint16 &row, quint16 &column, std::optional<QString> &value);
    [[noreturn]] void damaged() const { throw AdminError(TransferMessages::biffDamaged(m_path)); }

    QString m_path;
    QFile m_file;
    QStringDecoder m_gbk { "GBK" };
    // A cell read ahead: the first of the next row.
    bool m_pending = false;
    quint16 m_pendingRow = 0;
    quint16 m_pendingColumn = 0;
    std::optional<QString> m_pendingValue;
    bool m_ended = false;
};

BiffStreamSource::BiffStreamSource(const QString &path)
    : m_path(path)
    , m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw AdminError(TransferMessages::cannotRead(path));
    rewind();
}

void BiffStreamSource::rewind()
{
    m_file.seek(0);
    m_pending = false;
    m_ended = false;
}

bool BiffStreamSource::readCell(quint16 &row, quint16 &column, std::optional<QString> &value)
{
    char header[4];
    for (;;) {
        if (m_file.read(header, 4) != 4)
            damaged();
        const quint16 type = qFromLittleEndian<quint16>(header);
        const quint16 length = qFromLittleEndian<quint16>(header + 2);
        const QByteArray body = m_file.read(length);
        if (body.size() != length)
            damaged();
        if (type == Eof)
            return false;
        if (type != Blank && type != Number && type != Label && type != Rk)
            continue;
        if (length < 6)
            damaged();
        const char *b = body.constData();
        row = qFromLittleEndian<quint16>(b);
        column = qFromLittleEndian<quint16>(b + 2);
        switch (type) {
        case Blank:
            value.reset();
            break;
        case Number: {
            if (length < 14)
                damaged();
            double number = 0;
            const quint64 bits = qFromLittleEndian<quint64>(b + 6);
            std::memcpy(&number, &bits, sizeof number);
            value = QString::number(number, 'g', 15);
            break;
        }
        case Rk:
            if (length < 10)
                damaged();
            value = rkText(qFromLittleEndian<quint32>(b + 6));
            break;
        case Label: {
            if (length < 8)
                damaged();
            const quint16 bytes = qFromLittleEndian<quint16>(b + 6);
            if (8 + bytes > length)
                damaged();
            value = m_gbk.decode(QByteArrayView(b + 8, bytes));
            break;
        }
        }
        return true;
    }
}

bool BiffStreamSource::next(SourceRow &row)
{
    if (m_ended && !m_pending)
        return false;
    quint16 r = 0, c = 0;
    std::optional<QString> value;
    if (m_pending) {
        r = m_pendingRow;
        c = m_pendingColumn;
        value = std::move(m_pendingValue);
        m_pending = false;
    } else if (!readCell(r, c, value)) {
        m_ended = true;
        return false;
    }
    const quint16 current = r;
    row.number = qint64(current) + 1;
    row.cells.clear();
    for (;;) {
        if (row.cells.size() <= c)
            row.cells.resize(size_t(c) + 1);
        row.cells[c] = std::move(value);
        if (!readCell(r, c, value)) {
            m_ended = true;
            return true;
        }
        if (r != current) {
            m_pending = true;
            m_pendingRow = r;
            m_pendingColumn = c;
            m_pendingValue = std::move(value);
            return true;
        }
    }
}

} // namespace

std::unique_ptr<TableSource> openBiffStreamSource(const QString &path)
{
    return std::make_unique<BiffStreamSource>(path);
}
