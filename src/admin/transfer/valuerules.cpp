#include "valuerules.h"

#include "data/dataerror.h"
#include "data/valueformat.h"
#include "transfermessages.h"

namespace {

// A run of 1 to maxDigits digits at the start of text; -1 without one.
int digitsAt(QStringView text, qsizetype &at, int minDigits, int maxDigits)
{
    int value = 0;
    int count = 0;
    while (at < text.size() && count < maxDigits && text[at] >= u'0' && text[at] <= u'9') {
        value = value * 10 + (text[at].unicode() - '0');
        ++at;
        ++count;
    }
    return count >= minDigits ? value : -1;
}

// yyyy-MM-dd, without QDate::toString's formatting machinery (a tenth of
// an import's time).
QByteArray isoText(QDate date)
{
    const int year = date.year();
    if (year < 0 || year > 9999)
        return date.toString(Qt::ISODate).toLatin1();
    char text[10];
    const auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    put(0, year, 4);
    text[4] = '-';
    put(5, date.month(), 2);
    text[7] = '-';
    put(8, date.day(), 2);
    return QByteArray(text, 10);
}

qsizetype codePoints(const QString &text)
{
    qsizetype count = text.size();
    for (const QChar c : text) {
        if (c.isLowSurrogate())
            --count;
    }
    return count;
}

} // namespace

DateReader::DateReader(const QLocale &locale)
    : m_locale(locale)
{
    const QString format = ValueFormat::shortDateFormat(locale);
    QString separator;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        if ((c == u'd' || c == u'M') && run <= 2) {
            m_separators << separator;
            separator.clear();
            m_order += c;
        } else if (c == u'y' && run == 4) {
            m_separators << separator;
            separator.clear();
            m_order += c;
        } else if (c.isLetter() || c == u'\'') {
            m_order.clear(); // names, two-digit years, quoted text: QLocale reads them
            return;
        } else {
            separator += format.mid(i, run);
        }
        i += run;
    }
    m_separators << separator;
    if (m_order.size() != 3)
        m_order.clear();
}

QDate DateReader::readNumeric(QStringView text) const
{
    if (m_order.isEmpty())
        return QDate();
    qsizetype at = 0;
    int year = 0, month = 0, day = 0;
    for (qsizetype field = 0; field < 3; ++field) {
        const QString &before = m_separators[field];
        if (!text.mid(at).startsWith(before))
            return QDate();
        at += before.size();
        const QChar kind = m_order[field];
        const int value = kind == u'y' ? digitsAt(text, at, 4, 4) : digitsAt(text, at, 1, 2);
        if (value < 0)
            return QDate();
        (kind == u'y' ? year : kind == u'M' ? month : day) = value;
    }
    if (text.mid(at) != m_separators[3])
        return QDate();
    return QDate(year, month, day);
}

QDate DateReader::read(const QString &text) const
{
    const QStringView t = QStringView(text).trimmed();
    // yyyy-MM-dd
    if (t.size() == 10 && t[4] == u'-' && t[7] == u'-') {
        qsizetype at = 0;
        const int year = digitsAt(t, at, 4, 4);
        at = 5;
        const int month = digitsAt(t, at, 2, 2);
        at = 8;
        const int day = digitsAt(t, at, 2, 2);
        if (year >= 0 && month >= 0 && day >= 0)
            return QDate(year, month, day);
    }
    const QDate quick = readNumeric(t);
    if (quick.isValid())
        return quick;
    return ValueFormat::parseDate(t.toString(), m_locale);
}

ValueRule::ValueRule(const ColumnDescription &column, const DateReader &dates)
    : m_column(column)
    , m_type(fieldTypeFor(column))
    , m_dates(dates)
{
}

bool ValueRule::convert(
    const std::optional<QString> &value, std::optional<QByteArray> &out, QString &why) const
{
    out.reset();
    if (!value)
        return true;
    const QString &text = *value;
    if (isTextType(m_type)) {
        const qsizetype length = codePoints(text);
        if (m_column.size > 0 && quint64(length) > m_column.size) {
            why = TransferMessages::tooLong(length, m_column.size);
            return false;
        }
        out = text.toUtf8();
        return true;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    switch (m_type) {
    case FieldType::Date: {
        const QDate date = m_dates.read(trimmed);
        if (!date.isValid()) {
            why = TransferMessages::invalidDate(text);
            return false;
        }
        out = isoText(date);
        return true;
    }
    case FieldType::Boolean: {
        if (trimmed.compare(u"true", Qt::CaseInsensitive) == 0 || trimmed == u"是"
            || trimmed == u"1")
            out = QByteArrayLiteral("1");
        else if (trimmed.compare(u"false", Qt::CaseInsensitive) == 0 || trimmed == u"否"
            || trimmed == u"0")
            out = QByteArrayLiteral("0");
        if (out)
            return true;
        why = TransferMessages::invalidYesNo(text);
        return false;
    }
    default:
        try {
            out = ValueFormat::fromText(m_type, trimmed);
        } catch (const ConvertError &error) {
            why = error.message();
            return false;
        }
        return true;
    }
}
