#include "grid_view.h"

#include "columneh.h"
#include "data/datasource.h"
#include "data/field.h"
#include "data/resultset.h"
#include "dbgrideh.h"
#include "grid_headers.h"
#include "grid_model.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <algorithm>

// --- GridView ---

GridView::GridView(DBGridEh &grid)
    : QTableView(&grid)
    , m_grid(grid)
    , m_title(new TitleHeader(this))
    , m_indicator(new IndicatorHeader(grid, this))
{
    setHorizontalHeader(m_title);
    setVerticalHeader(m_indicator);
    setItemDelegate(new GridDelegate(grid, this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setAutoScroll(false);
    setDragEnabled(false);
    setWordWrap(false);
    setShowGrid(true);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    if (auto *corner = findChild<QAbstractButton *>())
        corner->installEventFilter(this);
}

void GridView::scrollTo(const QModelIndex &index, ScrollHint)
{
    // Only horizontally: the lines never scroll.
    if (index.isValid())
        scrollColumnIntoView(index.column());
}

void GridView::scrollColumnIntoView(int logicalIndex)
{
    QHeaderView *header = horizontalHeader();
    if (logicalIndex < 0 || logicalIndex >= header->count()
        || header->isSectionHidden(logicalIndex))
        return;
    QScrollBar *bar = horizontalScrollBar();
    const int width = viewport()->width();
    const int size = header->sectionSize(logicalIndex);
    // Per-item scrolling: step until the column starts in view and ends in it,
    // or stands leftmost when it is wider than the view.
    for (int guard = header->count(); guard >= 0; --guard) {
        const int left = header->sectionViewportPosition(logicalIndex);
        if (left < 0 && bar->value() > bar->minimum())
            bar->setValue(bar->value() - 1);
        else if (left > 0 && left + size > width && bar->value() < bar->maximum())
            bar->setValue(bar->value() + 1);
        else
            break;
    }
}

void GridView::scrollContentsBy(int dx, int)
{
    QTableView::scrollContentsBy(dx, 0);
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    m_grid.keyPressed(event);
}

void GridView::keyReleaseEvent(QKeyEvent *event)
{
    m_grid.keyReleased(event);
}

void GridView::mousePressEvent(QMouseEvent *event)
{
    m_grid.mousePressed(event);
}

void GridView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void GridView::mouseReleaseEvent(QMouseEvent *event)
{
    m_grid.mouseReleased(event);
}

void GridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_grid.mouseDoubleClicked(event);
}

void GridView::wheelEvent(QWheelEvent *event)
{
    m_grid.wheelTurned(event);
}

void GridView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
}

void GridView::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
    m_grid.focusLeft(event);
}

bool GridView::viewportEvent(QEvent *event)
{
    const bool result = QTableView::viewportEvent(event);
    // The data area's height decides how many lines show records.
    if (event->type() == QEvent::Resize)
        m_grid.relayoutLines();
    return result;
}

bool GridView::eventFilter(QObject *watched, QEvent *event)
{
    // The corner above the indicator column looks like the other fixed cells.
    if (event->type() == QEvent::Paint) {
        if (auto *corner = qobject_cast<QAbstractButton *>(watched)) {
            QPainter painter(corner);
            drawFixedCell(&painter, corner->rect(), palette());
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

// --- GridDelegate ---

GridDelegate::GridDelegate(const DBGridEh &grid, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_grid(grid)
{
}

void GridDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const GridModel *>(index.model());
    ColumnEh *column = model ? model->column(index.column()) : nullptr;
    const ResultSet *rs = m_grid.dataSource() ? m_grid.dataSource()->resultSet() : nullptr;
    if (!column || !rs)
        return;
    const QPalette &palette = option.palette;
    const QRect rect = option.rect;
    const bool highlighted = index.row() == m_grid.currentLine() && m_grid.hasFocus();
    const int position = m_grid.topPosition() + index.row();

    painter->save();
    painter->setClipRect(rect);
    if (position >= rs->positionCount()) {
        // The blank row of an empty result set.
        painter->fillRect(rect, highlighted ? palette.highlight() : palette.button());
        painter->restore();
        return;
    }

    const ColCellParamsEh params = m_grid.cellParams(position, column);
    QColor background = params.background;
    QColor text = column->fontColor.isValid() ? column->fontColor : palette.color(QPalette::Text);
    if (highlighted) {
        background = palette.color(QPalette::Highlight);
        text = palette.color(QPalette::HighlightedText);
    }
    painter->fillRect(rect, background);

    const Field *field = m_grid.fieldOf(column);
    if (field && field->dataType() == FieldType::Boolean) {
        QStyleOptionButton box;
        if (option.widget)
            box.initFrom(option.widget);
        box.palette = palette;
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &box, option.widget);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &box, option.widget);
        box.rect = QRect(
            rect.left() + (rect.width() - w) / 2, rect.top() + (rect.height() - h) / 2, w, h);
        box.state = QStyle::State_Enabled | QStyle::State_ReadOnly;
        switch (params.checkboxState) {
        case CheckboxState::Checked:
            box.state |= QStyle::State_On;
            break;
        case CheckboxState::Unchecked:
            box.state |= QStyle::State_Off;
            break;
        case CheckboxState::Grayed:
            box.state |= QStyle::State_NoChange;
            break;
        }
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
    } else if (!params.text.isEmpty()) {
        // Wrapping only in a line taller than one full line of the column's
        // font plus 4, so never at the default height with the grid's font:
        // a wrapped second line must not peek into such a line.
        const QFontMetrics metrics(params.font);
        const bool wrap = column->wordWrap
            && rect.height() > metrics.height() + std::max(metrics.leading(), 0) + 4;
        const Qt::Alignment horizontal = params.alignment & Qt::AlignHorizontal_Mask;
        // Text keeps 2 pixels to the edge it is aligned to, a wrapped text to
        // both, and is cut at the cell's edges only (the clip above).
        QRect place = rect.adjusted(0, 2, 0, 0);
        if (wrap)
            place.adjust(2, 0, -2, 0);
        else if (horizontal & Qt::AlignRight)
            place.adjust(0, 0, -2, 0);
        else if (!(horizontal & Qt::AlignHCenter))
            place.adjust(2, 0, 0, 0);
        painter->setFont(params.font);
        painter->setPen(text);
        painter->drawText(place,
            int(horizontal | Qt::AlignTop) | Qt::TextDontClip
                | (wrap ? Qt::TextWordWrap : Qt::TextSingleLine),
            params.text);
    }
    painter->restore();
}
