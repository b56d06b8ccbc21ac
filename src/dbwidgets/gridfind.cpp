#include "gridfind.h"

#include "columneh.h"
#include "data/datasource.h"
#include "data/field.h"
#include "data/resultset.h"
#include "dbgrideh.h"
#include "ui/busycursor.h"

#include <QGuiApplication>
#include <QHash>
#include <QScopeGuard>
#include <map>
#include <vector>

namespace GridFind {

namespace {

// Whether the text of a stored value matches, for the values of one field
// type that have been formatted so far: a value's text depends on its type
// alone, and dates, yes/no values and numbers repeat a lot.
using KnownValues = QHash<QByteArray, bool>;

// Tells whether one column's cell of the current record matches. A text that
// is the stored value itself is compared as it is stored; other values are
// formatted once for each distinct stored value, up to a bound.
class CellTest
{
public:
    CellTest(ColumnEh *column, const Field *field, bool useFormat, const TextMatch &match,
        KnownValues &known)
        : m_column(column)
        , m_field(field)
        , m_useFormat(useFormat)
        , m_raw(field && (useFormat ? field->displayTextIsRaw() : field->asStringIsRaw()))
        , m_match(&match)
        , m_known(&known)
    {
    }

    ColumnEh *column() const { return m_column; }

    bool matchesCurrent()
    {
        // A column without its field shows nothing, as NULL does.
        if (!m_field || m_field->isNull())
            return m_match->matches(QByteArrayView());
        // Shares the row's bytes for a text value.
        const QByteArray value = m_field->rawValue();
        const QByteArrayView raw(value);
        if (m_raw)
            return m_match->matches(raw);
        const auto known = m_known->constFind(QByteArray::fromRawData(raw.data(), raw.size()));
        if (known != m_known->cend())
            return *known;
        const bool hit
            = m_match->matches(m_useFormat ? m_field->displayText() : m_field->asString());
        if (m_known->size() < knownLimit)
            m_known->insert(raw.toByteArray(), hit);
        return hit;
    }

private:
    static constexpr qsizetype knownLimit = 65536;

    ColumnEh *m_column;
    const Field *m_field;
    bool m_useFormat;
    bool m_raw;
    const TextMatch *m_match;
    KnownValues *m_known;
};

} // namespace

ColumnEh *findNext(DBGridEh &grid, const Request &request)
{
    DataSource *source = grid.dataSource();
    ResultSet *rs = source ? source->resultSet() : nullptr;
    if (!rs || !rs->isActive())
        return nullptr;
    const QList<ColumnEh *> columns
        = request.column ? QList<ColumnEh *> { request.column } : grid.visibleColumns();
    std::map<FieldType, KnownValues> known;
    std::vector<CellTest> tests;
    tests.reserve(size_t(columns.size()));
    for (ColumnEh *c : columns) {
        const Field *field = grid.fieldOf(c);
        tests.emplace_back(c, field, request.useFormat, request.match,
            known[field ? field->dataType() : FieldType::Unknown]);
    }
    if (tests.empty())
        return nullptr;

    const BusyCursor hourglass;
    const ResultSet::Bookmark saved = rs->bookmark();
    const int savedTop = grid.topPosition();
    const bool up = request.direction == Direction::Up;
    ColumnEh *hit = nullptr;
    {
        rs->disableControls();
        const auto resume = qScopeGuard([rs] { rs->enableControls(); });
        // Up goes through an entry's columns from the last one.
        auto matchInCurrent = [&]() -> ColumnEh * {
            if (up) {
                for (auto t = tests.rbegin(); t != tests.rend(); ++t)
                    if (t->matchesCurrent())
                        return t->column();
            } else {
                for (CellTest &t : tests)
                    if (t.matchesCurrent())
                        return t.column();
            }
            return nullptr;
        };
        if (request.direction == Direction::All)
            rs->first();
        else if (up)
            rs->prior();
        else
            rs->next();
        while (!(up ? rs->bof() : rs->eof())) {
            hit = matchInCurrent();
            if (hit)
                break;
            if (up)
                rs->prior();
            else
                rs->next();
        }
        if (!hit && rs->bookmarkValid(saved))
            rs->gotoBookmark(saved);
    }
    if (!hit)
        grid.setTopPosition(savedTop);
    return hit;
}

} // namespace GridFind
