#include "cataloguequery.h"

#include "data/resultset.h"

QString CatalogueQuery::tableName()
{
    return QStringLiteral("law_regulations");
}

QString CatalogueQuery::sqlText() const
{
    const QString all = QStringLiteral("select * from ") + tableName();
    // Without an order PostgreSQL delivers its storage order, in which a changed
    // row moves to the end; the key's order is the same on every driver.
    const QString byKey = QStringLiteral(" order by Id");
    // PostgreSQL takes a backslash in a pattern as an escape of its own, SQLite
    // as itself: naming it the escape character makes both read the pattern
    // alike, with every backslash doubled by parameters().
    switch (form) {
    case Form::TitleSearch:
        return all + QStringLiteral(" where title like ? escape '\\'") + byKey;
    case Form::NumberSearch:
        return all + QStringLiteral(" where publish_No like ? escape '\\'") + byKey;
    case Form::AllEntries:
        break;
    }
    return all + byKey;
}

QStringList CatalogueQuery::parameters() const
{
    if (form == Form::AllEntries)
        return {};
    QString text = searchText;
    text.replace(u'\\', QStringLiteral("\\\\"));
    return { u'%' + text + u'%' };
}

void CatalogueQuery::applyTo(ResultSet &resultSet) const
{
    resultSet.setSql(sqlText(), parameters());
    resultSet.setUpdateTable(tableName());
}
