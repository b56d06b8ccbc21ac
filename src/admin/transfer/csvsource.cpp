// CSV (RFC 4180) read with libcsv: comma, semicolon or tab between values,
// quoted values with delimiters, quotes and line breaks.
#include "adminerror.h"
#include "tablesource.h"
#include "transfermessages.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <csv.h>
#include <deque>

namespace {

// Bytes taken per read, both by the check of the encoding and by the parser.
constexpr qint64 chunkBytes = 64 * 1024;
const QByteArray utf8Bom("\xEF\xBB\xBF");
// The parser's state inside a value that has not ended (csv_parser::pstate).
constexpr int libcsvFieldBegun = 2;

// Blanks around unquoted values are part of them.
int noSpace(unsigned char)
{
    // libcsv trims what this function calls a space around unquoted values, by default blanks and
    // tabs. With 0 for every character nothing is trimmed, and a tab can serve as the delimiter.
    return 0;
}

// The delimiter that the first row uses most outside quotes; comma when none.
char delimiterOf(const QByteArray &start)
{
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (const char c : start) {
        // A doubled quote inside a quoted value flips the flag twice, so the state is right again
        // after it.
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\n' || c == '\r')
            break;
        else if (c == ',')
            ++comma;
        else if (c == ';')
            ++semicolon;
        else if (c == '\t')
            ++tab;
    }
    // On a tie the comma wins over both others and the semicolon over the tab: one semicolon, one
    // tab and no comma give ';'.
    if (semicolon > comma && semicolon >= tab)
        return ';';
    if (tab > comma && tab > semicolon)
        return '\t';
    return ',';
}

// Pulls rows through libcsv: next() hands out finished rows from m_ready and, when there are none,
// has readMore() feed a chunk to the parser. The parser calls onField and onRowEnd, which build
// m_current and move it to m_ready.
class CsvSource : public TableSource
{
public:
    CsvSource(const QString &path, const QString &encoding);
    ~CsvSource() override { csv_free(&m_parser); }

    bool next(SourceRow &row) override;
    void rewind() override;

private:
    static void onField(void *data, size_t length, void *self);
    static void onRowEnd(int terminator, void *self);
    void chooseEncoding(const QString &encoding);
    // Reads and parses the next chunk; false at the end of the file.
    bool readMore();
    void parse(const QByteArray &utf8);

    QString m_path;
    QFile m_file;
    bool m_utf8 = true;
    QString m_encodingName;
    // Set only when m_utf8 is false. One decoder serves the whole pass, as it keeps the first
    // bytes of a character that a chunk's end cuts in two.
    std::optional<QStringDecoder> m_decoder;
    char m_delimiter = ',';
    csv_parser m_parser {};
    bool m_finished = false;
    // The row being built; it outlives a chunk, since a row can begin in one and end in another.
    SourceRow m_current;
    qint64 m_rows = 0;
    // Rows finished but not handed out yet: one chunk can end many rows, or none.
    std::deque<SourceRow> m_ready;
};

CsvSource::CsvSource(const QString &path, const QString &encoding)
    : m_path(path)
    , m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw AdminError(TransferMessages::cannotRead(path));
    chooseEncoding(encoding);
    // chooseEncoding() has left the file at its end.
    m_file.seek(0);
    QByteArray start = m_file.read(chunkBytes);
    if (start.startsWith(utf8Bom))
        start.remove(0, utf8Bom.size());
    // delimiterOf() compares single bytes. In UTF-8 no byte of a multibyte character equals a
    // quote, a delimiter or a line break.
    if (!m_utf8)
        start = QString(QStringDecoder(m_encodingName.toUtf8().constData()).decode(start)).toUtf8();
    m_delimiter = delimiterOf(start);
    // With CSV_EMPTY_IS_NULL an unquoted empty field reaches onField as a null pointer, while ""
    // arrives as an empty text.
    if (csv_init(&m_parser, CSV_EMPTY_IS_NULL) != 0)
        throw AdminError(TransferMessages::csvFailed(path, QStringLiteral("out of memory")));
    rewind();
}

// A first pass over the whole file: binary data is refused, valid UTF-8 is
// read as such, anything else as GBK unless another encoding is named.
void CsvSource::chooseEncoding(const QString &encoding)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString named = encoding.isEmpty() ? QStringLiteral("GBK") : encoding;
    QStringDecoder other(named.toUtf8().constData());
    if (!other.isValid())
        throw AdminError(TransferMessages::unknownEncoding(encoding));
    const bool forced = !encoding.isEmpty();
    // Compared by the decoders' own names, so that another spelling of UTF-8 counts as UTF-8.
    const bool forcedUtf8 = forced && qstrcmp(other.name(), utf8.name()) == 0;
    bool utf8Valid = true;
    bool otherValid = true;
    while (!m_file.atEnd()) {
        const QByteArray chunk = m_file.read(chunkBytes);
        // Text in UTF-16 is refused here too, because its ASCII characters contain zero bytes.
        if (chunk.contains('\0'))
            throw AdminError(TransferMessages::notText(m_path));
        if (utf8Valid && (!forced || forcedUtf8)) {
            // decode() does its work only when the result is turned into a QString; without this
            // variable hasError() would have nothing to report.
            const QString decoded = utf8.decode(chunk);
            utf8Valid = !utf8.hasError();
        }
        if (otherValid && (forced || !utf8Valid)) {
            const QString decoded = other.decode(chunk);
            otherValid = !other.hasError();
        }
    }
    if (forcedUtf8 || (!forced && utf8Valid)) {
        if (!utf8Valid)
            throw AdminError(TransferMessages::notInEncoding(m_path, encoding));
        m_utf8 = true;
        return;
    }
    if (!otherValid) {
        throw AdminError(forced ? TransferMessages::notInEncoding(m_path, encoding)
                                : TransferMessages::neitherUtf8NorGbk(m_path));
    }
    m_utf8 = false;
    m_encodingName = named;
}

void CsvSource::rewind()
{
    csv_free(&m_parser);
    csv_init(&m_parser, CSV_EMPTY_IS_NULL);
    // csv_init() has put back libcsv's default delimiter and space test, so both must be set again
    // after it.
    csv_set_delim(&m_parser, static_cast<unsigned char>(m_delimiter));
    csv_set_space_func(&m_parser, noSpace);
    m_file.seek(0);
    m_finished = false;
    m_rows = 0;
    m_current = SourceRow();
    m_ready.clear();
    // A new decoder, so that nothing left over from an earlier pass gets into the first row.
    if (!m_utf8)
        m_decoder.emplace(m_encodingName.toUtf8().constData());
    // peek() leaves the position alone, so a file without the mark loses nothing. A mark left in
    // would become part of the first column's name.
    const QByteArray start = m_file.peek(utf8Bom.size());
    if (m_utf8 && start == utf8Bom)
        m_file.seek(utf8Bom.size());
}

void CsvSource::onField(void *data, size_t length, void *self)
{
    auto *source = static_cast<CsvSource *>(self);
    if (!data)
        source->m_current.cells.emplace_back(std::nullopt);
    else
        source->m_current.cells.emplace_back(
            QString::fromUtf8(static_cast<const char *>(data), qsizetype(length)));
}

void CsvSource::onRowEnd(int, void *self)
{
    auto *source = static_cast<CsvSource *>(self);
    // Incremented before use: the first row, the header, gets number 1.
    source->m_current.number = ++source->m_rows;
    source->m_ready.push_back(std::move(source->m_current));
    // A moved-from row has no guaranteed content, so the next one starts from a fresh object.
    source->m_current = SourceRow();
}

void CsvSource::parse(const QByteArray &utf8)
{
    // csv_parse() returns the number of bytes it has processed; fewer than given means that it
    // stopped at an error.
    if (csv_parse(&m_parser, utf8.constData(), size_t(utf8.size()), onField, onRowEnd, this)
        != size_t(utf8.size()))
        throw AdminError(TransferMessages::csvFailed(
            m_path, QString::fromLatin1(csv_strerror(csv_error(&m_parser)))));
}

bool CsvSource::readMore()
{
    if (m_finished)
        return false;
    const QByteArray chunk = m_file.read(chunkBytes);
    if (!chunk.isEmpty()) {
        parse(m_utf8 ? chunk : QString(m_decoder->decode(chunk)).toUtf8());
        return true;
    }
    // Set before the checks, so that a later call returns false at once. csv_fini() still delivers
    // a last row without a line break, which is why this call returns true.
    m_finished = true;
    // libcsv's own check of this needs its strict mode, which refuses quotes
    // inside unquoted values too.
    if ((m_parser.quoted && m_parser.pstate == libcsvFieldBegun)
        || csv_fini(&m_parser, onField, onRowEnd, this) != 0)
        throw AdminError(TransferMessages::unclosedQuote(m_path, m_rows + 1));
    return true;
}

bool CsvSource::next(SourceRow &row)
{
    // A loop, because a chunk inside a long quoted value may end no row at all.
    while (m_ready.empty()) {
        if (!readMore())
            return false;
    }
    row = std::move(m_ready.front());
    m_ready.pop_front();
    return true;
}

} // namespace

std::unique_ptr<TableSource> openCsvSource(const QString &path, const QString &encoding)
{
    return std::make_unique<CsvSource>(path, encoding);
}
