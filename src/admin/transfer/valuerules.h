#pragma once

#include "data/columndescription.h"
#include "data/fieldtype.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <optional>

// Reads dates as the detail panel does (the short date format of the user's
// regional settings) and in ISO form yyyy-MM-dd, with a quick path for the
// all-numeric formats that most files use.
class DateReader
{
public:
    explicit DateReader(const QLocale &locale = QLocale());
    // Invalid when the text is no date.
    QDate read(const QString &text) const;

private:
    QDate readNumeric(QStringView text) const;

    QLocale m_locale;
    // The short format's fields in order ('y', 'M', 'd') and the texts between
    // them; empty when the format is not all-numeric with a four-digit year.
    QString m_order;
    QStringList m_separators;
};

// What one column of the catalogue takes: the driver text for an imported
// value, or why the value does not fit.
class ValueRule
{
public:
    ValueRule(const ColumnDescription &column, const DateReader &dates);

    const ColumnDescription &column() const { return m_column; }

    // The value to write (nullopt for NULL), or false with why set.
    bool convert(
        const std::optional<QString> &value, std::optional<QByteArray> &out, QString &why) const;

private:
    ColumnDescription m_column;
    FieldType m_type;
    const DateReader &m_dates;
};
