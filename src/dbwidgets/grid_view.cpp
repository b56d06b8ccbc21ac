#include "grid_view.h"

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
#include <array>

// --- GridView ---

GridView::GridView(DBGridEh &grid)
    : QTableView(&grid)
    , m_grid(grid)
    , m_title(new TitleHeader(this))
    , m_indicator(new IndicatorHeader(grid, this))
{
    setHorizontalHeader(m_title);
    setVerticalHeader(m_indicator);
    setItemDelegate(new GridDelegate(this));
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
    // The press made the grid the window's focus, unless the editor that had
    // it could not write its value: that editor took the focus back and showed
    // why, and the press stops there instead of trying the same write again.
    // The window's own focus child, since the window may not be active again
    // yet when the error box has closed.
    const QWidget *focus = window()->focusWidget();
    if (focus && focus != this) {
        event->accept();
        return;
    }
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

GridDelegate::GridDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void GridDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    std::array<QModelRoleData, 7> roles { QModelRoleData(Qt::DisplayRole),
        QModelRoleData(Qt::CheckStateRole), QModelRoleData(Qt::BackgroundRole),
        QModelRoleData(Qt::ForegroundRole), QModelRoleData(Qt::FontRole),
        QModelRoleData(Qt::TextAlignmentRole), QModelRoleData(GridModel::WordWrapRole) };
    index.model()->multiData(index, roles);
    const auto &[display, checkState, background, foreground, font, alignment, wordWrap] = roles;
    if (!background.data().isValid())
        return; // no column or no result set
    const QRect rect = option.rect;

    painter->save();
    painter->setClipRect(rect);
    painter->fillRect(rect, background.data().value<QColor>());

    const QString text = display.data().toString();
    if (checkState.data().isValid()) {
        QStyleOptionButton box;
        if (option.widget)
            box.initFrom(option.widget);
        box.palette = option.palette;
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &box, option.widget);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &box, option.widget);
        box.rect = QRect(
            rect.left() + (rect.width() - w) / 2, rect.top() + (rect.height() - h) / 2, w, h);
        box.state = QStyle::State_Enabled | QStyle::State_ReadOnly;
        switch (checkState.data().value<Qt::CheckState>()) {
        case Qt::Checked:
            box.state |= QStyle::State_On;
            break;
        case Qt::Unchecked:
            box.state |= QStyle::State_Off;
            break;
        case Qt::PartiallyChecked:
            box.state |= QStyle::State_NoChange;
            break;
        }
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
    } else if (!text.isEmpty()) {
        // Wrapping only in a line taller than one full line of the column's
        // font plus 4, so never at the default height with the grid's font:
        // a wrapped second line must not peek into such a line.
        const QFont textFont = font.data().value<QFont>();
        const QFontMetrics metrics(textFont);
        const bool wrap = wordWrap.data().toBool()
            && rect.height() > metrics.height() + std::max(metrics.leading(), 0) + 4;
        const Qt::Alignment horizontal
            = alignment.data().value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
        // Text keeps 2 pixels to the edge it is aligned to, a wrapped text to
        // both, and is cut at the cell's edges only (the clip above).
        QRect place = rect.adjusted(0, 2, 0, 0);
        if (wrap)
            place.adjust(2, 0, -2, 0);
        else if (horizontal & Qt::AlignRight)
            place.adjust(0, 0, -2, 0);
        else if (!(horizontal & Qt::AlignHCenter))
            place.adjust(2, 0, 0, 0);
        painter->setFont(textFont);
        painter->setPen(foreground.data().value<QColor>());
        painter->drawText(place,
            int(horizontal | Qt::AlignTop) | Qt::TextDontClip
                | (wrap ? Qt::TextWordWrap : Qt::TextSingleLine),
            text);
    }
    painter->restore();
}
