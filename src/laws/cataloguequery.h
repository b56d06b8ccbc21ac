#pragma once

#include <QString>
#include <QStringList>

class ResultSet;

// The main window's three queries over the catalogue table, each delivering
// the entries in the order of the key, whatever the driver. A search finds its
// text anywhere in the column, with LIKE's wildcards "%" and "_" working as
// typed and every other character, the backslash too, matching itself on
// every driver; the text is always a bound parameter, never part of the SQL.
struct CatalogueQuery
{
    enum class Form { AllEntries, TitleSearch, NumberSearch };

    static QString tableName();

    Form form = Form::AllEntries;
    QString searchText; // not used for all entries

    QString sqlText() const;
    QStringList parameters() const;
    // Closes the result set and gives it this query and the catalogue table to
    // write to; the caller opens it.
    void applyTo(ResultSet &resultSet) const;
};
