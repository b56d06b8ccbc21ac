#include "cataloguecolumns.h"

#include "data/catalogueschema.h"
#include "dbwidgets/columneh.h"
#include "dbwidgets/dbgrideh.h"
#include "windowfont.h"

#include <QtMath>
#include <array>

namespace CatalogueColumns {

namespace {

// How the grid shows each column of the catalogue, in the schema's order.
struct ColumnSpec
{
    int width;
    Qt::Alignment alignment;
    bool sortable;
    bool wordWrap;
};

constexpr Qt::Alignment centred = Qt::AlignHCenter;
constexpr Qt::Alignment leftAligned = Qt::AlignLeft;
constexpr int fontHeight = 15;

const std::array<ColumnSpec, count> columns { {
    { 38, centred, true, false }, // Id
    { 239, leftAligned, false, false }, // title
    { 278, leftAligned, false, true }, // publish_No
    { 103, centred, true, false }, // Date_publish
    { 95, centred, true, false }, // Date_Valid
    { 76, centred, false, false }, // publisher
    { 53, centred, false, false }, // Valid
    { 120, leftAligned, false, false }, // url
    { 79, centred, true, false }, // date_invalide
    { 100, centred, true, false }, // type1
    { 100, centred, true, false }, // type2
    { 100, centred, false, false }, // media
} };

static_assert(CatalogueSchema::all.size() == count);

} // namespace

void addTo(DBGridEh *grid, double scale)
{
    const QFont dataFont = WindowFont::song(qRound(fontHeight * scale));
    for (int i = 0; i < count; ++i) {
        const ColumnSpec &spec = columns[size_t(i)];
        const CatalogueSchema::Column &stored = CatalogueSchema::all[size_t(i)];
        ColumnEh *column = grid->addColumn();
        column->fieldName = QString::fromLatin1(stored.name);
        column->title = QString::fromUtf8(stored.title);
        column->width = qRound(spec.width * scale);
        column->alignment = spec.alignment;
        column->sortable = spec.sortable;
        column->wordWrap = spec.wordWrap;
        column->font = dataFont;
        if (i == urlColumn) {
            column->font.setUnderline(true);
            column->fontColor = QColor(0, 0, 255);
        }
    }
}

} // namespace CatalogueColumns
