#include "dbgrideh.h"

#include "data/datasource.h"
#include "data/field.h"
#include "data/resultset.h"
#include "dbgridehfinddlg.h"
#include "grid_cellparams.h"
#include "grid_headers.h"
#include "grid_model.h"
#include "grid_view.h"
#include "ui/guarded.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace {

// Runs a move that the vertical scroll bar asked for and puts the bar back on
// the current record when it is done. When the move fails, the bar's press
// also ends, so that its auto-repeat does not try again while the failure is
// shown; the failure goes on to the handler's guard.
template<typename Move, typename Sync>
void moveForScrollBar(QScrollBar *bar, Move move, Sync sync)
{
    try {
        move();
    } catch (...) {
        if (!bar->isSliderDown()) {
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1),
                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(bar, &release);
        }
        sync();
        throw;
    }
    sync();
}

constexpr int WheelNotch = 120;

// The local order's sort text for a marked column, empty for none.
QString sortTextOf(const ColumnEh *marked)
{
    if (!marked || marked->sortMarker == SortMarker::None)
        return QString();
    const QString key = u'[' + marked->fieldName + u']';
    return marked->sortMarker == SortMarker::Up ? key + QStringLiteral(" DESC") : key;
}

// A title click's next marker: without Ctrl none, down, up, down ...; with
// Ctrl none, down, up, none.
SortMarker nextMarker(SortMarker marker, bool ctrl)
{
    switch (marker) {
    case SortMarker::None:
        return SortMarker::Down;
    case SortMarker::Down:
        return SortMarker::Up;
    case SortMarker::Up:
        return ctrl ? SortMarker::None : SortMarker::Down;
    }
    return SortMarker::None;
}

} // namespace

DBGridEh::DBGridEh(QWidget *parent)
    : QFrame(parent)
    , m_model(new GridModel(*this, this))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_view = new GridView(*this);
    m_view->setModel(m_model);

    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_vbar->setFocusPolicy(Qt::NoFocus);
    m_vbar->setTracking(false); // a thumb drag acts on release only
    m_vbar->setContextMenuPolicy(Qt::NoContextMenu);
    m_vbar->hide();
    m_vbar->installEventFilter(this);
    m_corner = new QWidget(this);
    m_corner->setAutoFillBackground(true);
    m_corner->hide();
    m_view->horizontalScrollBar()->installEventFilter(this);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 0, 0, 2, 1);
    layout->addWidget(m_vbar, 0, 1);
    layout->addWidget(m_corner, 1, 1);
    layout->setRowStretch(0, 1);

    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_view);

    connect(m_vbar, &QScrollBar::actionTriggered, this, guarded(this, &DBGridEh::scrollBarAction));
    connect(m_vbar, &QScrollBar::sliderReleased, this, guarded(this, &DBGridEh::scrollBarReleased));
    connect(titleRow(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (ColumnEh *c = columnAtLogical(logical))
            c->width = size;
    });
    IndicatorHeader *indicator = m_view->indicatorHeader();
    connect(indicator, &QHeaderView::sectionResized, this, [this, indicator] {
        if (!indicator->isResizing())
            relayoutLines();
    });
    connect(indicator, &IndicatorHeader::lineResizeFinished, this, &DBGridEh::relayoutLines);
    connect(m_view->titleHeader(), &TitleHeader::titlePressed, this, &DBGridEh::titlePressed);
    connect(m_view->titleHeader(), &TitleHeader::titleClicked, this,
        guarded(this, &DBGridEh::titleClicked));

    applyFont();
}

DBGridEh::~DBGridEh() = default;

// --- Columns ---

ColumnEh *DBGridEh::addColumn()
{
    m_columns.push_back(std::make_unique<ColumnEh>());
    ColumnEh *column = m_columns.back().get();
    m_model->appendColumn(column);
    titleRow()->resizeSection(m_model->columnCount() - 1, column->width);
    if (!m_currentColumn)
        m_currentColumn = column;
    return column;
}

QList<ColumnEh *> DBGridEh::columns() const
{
    QList<ColumnEh *> result;
    const QHeaderView *header = titleRow();
    for (int visual = 0; visual < header->count(); ++visual)
        if (ColumnEh *c = columnAtLogical(header->logicalIndex(visual)))
            result << c;
    return result;
}

QList<ColumnEh *> DBGridEh::visibleColumns() const
{
    QList<ColumnEh *> result = columns();
    result.removeIf([](const ColumnEh *c) { return !c->visible; });
    return result;
}

ColumnEh *DBGridEh::currentColumn() const
{
    return m_currentColumn;
}

void DBGridEh::setCurrentColumn(ColumnEh *column)
{
    const int logical = logicalIndexOf(column);
    if (logical < 0)
        return;
    m_currentColumn = column;
    updateCurrentIndex();
    m_view->scrollColumnIntoView(logical);
}

void DBGridEh::applyColumnLayout()
{
    QHeaderView *header = titleRow();
    const QList<ColumnEh *> &list = m_model->columnList();
    for (int logical = 0; logical < list.size(); ++logical) {
        const ColumnEh *c = list[logical];
        if (header->sectionSize(logical) != c->width)
            header->resizeSection(logical, std::max(c->width, 0));
        m_view->setColumnHidden(logical, !c->visible);
    }
    if (m_currentColumn && !m_currentColumn->visible) {
        const QList<ColumnEh *> shown = visibleColumns();
        m_currentColumn = shown.isEmpty() ? m_currentColumn : shown.first();
    }
    updateCurrentIndex();
}

int DBGridEh::logicalIndexOf(const ColumnEh *column) const
{
    return column ? int(m_model->columnList().indexOf(column)) : -1;
}

ColumnEh *DBGridEh::columnAtLogical(int logical) const
{
    return m_model->column(logical);
}

Field *DBGridEh::fieldOf(const ColumnEh *column) const
{
    const ResultSet *rs = resultSet();
    const int logical = logicalIndexOf(column);
    if (logical < 0 || !rs || !rs->isActive())
        return nullptr;
    // A column added since the last reset is looked up by its name.
    if (logical >= m_fieldIndices.size())
        return rs->findField(column->fieldName);
    const int index = m_fieldIndices[logical];
    return index >= 0 && index < rs->fieldCount() ? rs->field(index) : nullptr;
}

void DBGridEh::lookUpFields()
{
    m_fieldIndices.clear();
    const ResultSet *rs = resultSet();
    if (!rs || !rs->isActive())
        return;
    for (const ColumnEh *c : m_model->columnList()) {
        const Field *field = rs->findField(c->fieldName);
        m_fieldIndices << (field ? field->index() : -1);
    }
}

// --- Data source ---

void DBGridEh::setDataSource(DataSource *source)
{
    m_link.setDataSource(source);
}

DataSource *DBGridEh::dataSource() const
{
    return m_link.dataSource();
}

ResultSet *DBGridEh::resultSet() const
{
    return m_link.resultSet();
}

bool DBGridEh::hasRecords() const
{
    const ResultSet *rs = resultSet();
    return rs && rs->isActive() && rs->positionCount() > 0;
}

void DBGridEh::rowsReset()
{
    lookUpFields();
    m_top = 0;
    sortReopenedRows();
    rowsChanged();
}

void DBGridEh::rowsChanged()
{
    // Whenever the records change as a whole, every line takes the default height again.
    resetLineHeights();
    relayoutLines();
}

void DBGridEh::rowsReordered()
{
    rowsChanged();
}

void DBGridEh::currentChanged(int)
{
    // A line keeps its height whichever record it shows.
    relayoutLines();
}

void DBGridEh::recordChanged()
{
    m_model->lineChanged(currentLine());
}

void DBGridEh::stateChanged()
{
    // The indicator's glyph, the stripes (none while inserting) and the new record's mark.
    repaintRows();
}

void DBGridEh::fieldChanged(Field *field)
{
    const int line = currentLine();
    const QList<ColumnEh *> &list = m_model->columnList();
    for (int logical = 0; logical < list.size(); ++logical)
        if (fieldOf(list[logical]) == field)
            m_model->columnChanged(logical, line);
}

// --- Lines ---

int DBGridEh::defaultLinePitch() const
{
    return QFontMetrics(font()).size(Qt::TextSingleLine, QStringLiteral("Wg")).height() + 4 + 1;
}

int DBGridEh::titleHeight() const
{
    return QFontMetrics(font()).size(Qt::TextSingleLine, QStringLiteral("Wg")).height() + 4;
}

int DBGridEh::lineCapacity() const
{
    // Whole lines only: a line that does not fit shows no record.
    const int height = m_view->viewport()->height();
    const QHeaderView *lines = m_view->verticalHeader();
    const int pitch = defaultLinePitch();
    int used = 0;
    int n = 0;
    for (;; ++n) {
        const int size = n < lines->count() ? lines->sectionSize(n) : pitch;
        if (used + size > height)
            break;
        used += size;
    }
    return std::max(n, 1);
}

int DBGridEh::visibleRowCount() const
{
    return hasRecords() ? m_lines : 0;
}

int DBGridEh::currentLine() const
{
    const ResultSet *rs = resultSet();
    if (!rs || !rs->isActive() || m_lines == 0)
        return -1;
    if (rs->positionCount() == 0)
        return 0; // the blank row
    const int line = rs->currentPosition() - m_top;
    return line >= 0 && line < m_lines ? line : -1;
}

void DBGridEh::setTopPosition(int position)
{
    m_top = std::max(position, 0);
    relayoutLines();
}

void DBGridEh::clampTop()
{
    const ResultSet *rs = resultSet();
    const int count = hasRecords() ? rs->positionCount() : 0;
    if (count == 0) {
        m_top = 0;
        return;
    }
    // Scroll no more than needed to keep the current record in view.
    const int capacity = std::min(lineCapacity(), count);
    const int current = std::max(rs->currentPosition(), 0);
    if (current < m_top)
        m_top = current;
    else if (current >= m_top + capacity)
        m_top = current - capacity + 1;
    m_top = std::clamp(m_top, 0, count - capacity);
}

void DBGridEh::relayoutLines()
{
    if (m_inLayout)
        return;
    const QScopedValueRollback guard(m_inLayout, true);
    const ResultSet *rs = resultSet();
    int lines = 0;
    if (rs && rs->isActive())
        lines = rs->positionCount() == 0 ? 1 : std::min(lineCapacity(), rs->positionCount());
    clampTop();
    m_lines = lines;
    m_model->setLineCount(lines);
    m_model->linesChanged();
    updateCurrentIndex();
    syncScrollBar();
    repaintRows();
}

void DBGridEh::resetLineHeights()
{
    const QScopedValueRollback guard(m_inLayout, true);
    QHeaderView *lines = m_view->verticalHeader();
    const int pitch = defaultLinePitch();
    lines->setDefaultSectionSize(pitch);
    for (int i = 0; i < lines->count(); ++i)
        if (lines->sectionSize(i) != pitch)
            lines->resizeSection(i, pitch);
}

void DBGridEh::updateCurrentIndex()
{
    const int line = currentLine();
    const int logical = logicalIndexOf(m_currentColumn);
    const QModelIndex index
        = line >= 0 && logical >= 0 ? m_model->index(line, logical) : QModelIndex();
    if (m_view->selectionModel() && m_view->currentIndex() != index)
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void DBGridEh::syncScrollBar()
{
    // Range the records, page the visible rows, position the current record.
    const ResultSet *rs = resultSet();
    const int count = hasRecords() ? rs->positionCount() : 0;
    const int page = std::max(m_lines, 1);
    const bool needed = count > page;
    if (needed) {
        m_vbar->setRange(1, count - page + 1);
        m_vbar->setPageStep(page);
        m_vbar->setSingleStep(1);
        if (!m_vbar->isSliderDown())
            m_vbar->setValue(rs->currentPosition() + 1);
    }
    if (m_vbar->isVisibleTo(this) != needed)
        m_vbar->setVisible(needed);
    const bool corner = needed && m_view->horizontalScrollBar()->isVisibleTo(m_view);
    m_corner->setFixedHeight(m_view->horizontalScrollBar()->sizeHint().height());
    if (m_corner->isVisibleTo(this) != corner)
        m_corner->setVisible(corner);
}

void DBGridEh::repaintRows()
{
    m_view->viewport()->update();
    m_view->verticalHeader()->viewport()->update();
}

// --- Moving ---

void DBGridEh::moveToPosition(int target)
{
    ResultSet *rs = resultSet();
    if (!hasRecords())
        return;
    int current = rs->currentPosition();
    if (current < 0 || target == current)
        return;
    // The views' unwritten values count as changes. An untouched new record
    // goes before the move, and the rows below it move up a line: aim at the
    // record that was clicked, not its successor.
    rs->updateRecord();
    if (rs->cancelUntouchedInsert()) {
        if (target > current)
            --target;
        current = rs->currentPosition();
        if (current < 0 || target == current)
            return;
    }
    rs->moveBy(target - current);
}

void DBGridEh::moveBy(int distance)
{
    // A move by nothing would still end an edit: skip it.
    if (distance != 0 && hasRecords())
        resultSet()->moveBy(distance);
}

// --- Keyboard ---

void DBGridEh::keyPressed(QKeyEvent *event)
{
    event->accept();
    ResultSet *rs = resultSet();
    const Qt::KeyboardModifiers modifiers
        = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers & ~Qt::ControlModifier)
        return;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool active = rs && rs->isActive();
    const bool untouchedNew = rs && rs->isUntouchedInsert();

    switch (event->key()) {
    case Qt::Key_Up:
        if (ctrl)
            moveToPosition(m_top);
        else if (untouchedNew && rs->eof())
            rs->cancelUntouchedInsert();
        else
            moveBy(-1);
        break;
    case Qt::Key_Down:
        if (ctrl)
            moveToPosition(m_top + m_lines - 1);
        else if (!untouchedNew)
            moveBy(1);
        else if (!rs->eof())
            rs->cancelUntouchedInsert(); // at the end it stays: Down adds nothing
        break;
    case Qt::Key_PageUp:
        if (ctrl)
            moveToPosition(m_top);
        else
            moveBy(-visibleRowCount());
        break;
    case Qt::Key_PageDown:
        if (ctrl)
            moveToPosition(m_top + m_lines - 1);
        else
            moveBy(visibleRowCount());
        break;
    case Qt::Key_Home:
        if (active)
            rs->first();
        break;
    case Qt::Key_End:
        if (active)
            rs->last();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool left = event->key() == Qt::Key_Left;
        if (ctrl) {
            const QList<ColumnEh *> shown = visibleColumns();
            if (!shown.isEmpty())
                setCurrentColumn(left ? shown.first() : shown.last());
        } else {
            m_view->horizontalScrollBar()->triggerAction(
                left ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
        }
        break;
    }
    case Qt::Key_F:
        if (ctrl && active)
            openFindDialog();
        break;
    case Qt::Key_Escape:
        if (active && rs->isEditing())
            rs->cancel();
        break;
    default:
        break; // the grid never edits: no other key does anything
    }
}

void DBGridEh::keyReleased(QKeyEvent *event)
{
    event->accept();
    if (event->key() == Qt::Key_Control && m_sortPending)
        applySort();
}

// --- Title sorting ---

ColumnEh *DBGridEh::markedColumn() const
{
    for (ColumnEh *c : m_model->columnList())
        if (c->sortMarker != SortMarker::None)
            return c;
    return nullptr;
}

void DBGridEh::titlePressed(int)
{
    setFocus(Qt::MouseFocusReason);
}

void DBGridEh::titleClicked(int logical, Qt::KeyboardModifiers modifiers)
{
    ColumnEh *clicked = columnAtLogical(logical);
    if (!clicked || !clicked->sortable)
        return;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const SortMarker marker = nextMarker(clicked->sortMarker, ctrl);
    // At most one column is marked.
    for (ColumnEh *c : m_model->columnList())
        c->sortMarker = SortMarker::None;
    clicked->sortMarker = marker;
    m_model->titlesChanged();
    titleRow()->viewport()->update();
    // The marker keeps its new value when the sort fails.
    if (ctrl)
        m_sortPending = true;
    else
        applySort();
}

void DBGridEh::applySort()
{
    m_sortPending = false;
    if (ResultSet *rs = resultSet())
        rs->setSort(sortTextOf(markedColumn())); // stays on the current entry
}

void DBGridEh::sortReopenedRows()
{
    ResultSet *rs = resultSet();
    if (!rs || !rs->isActive())
        return;
    m_sortPending = false;
    const ColumnEh *marked = markedColumn();
    if (!marked || !rs->findField(marked->fieldName))
        return;
    // The views hear of one re-ordering, from the first entry of the new order.
    rs->disableControls();
    const auto resume = qScopeGuard([rs] { rs->enableControls(); });
    rs->setSort(sortTextOf(marked));
    rs->first();
}

// --- Find dialog ---

void DBGridEh::openFindDialog()
{
    if (!m_findDialog)
        m_findDialog = new TDBGridEhFindDlg(this);
    m_findDialog->execute(*this);
}

// --- Mouse ---

bool DBGridEh::isDataCell(const QPoint &pos, int *line, int *logical) const
{
    if (!m_view->viewport()->rect().contains(pos))
        return false;
    const int row = m_view->rowAt(pos.y());
    const int column = m_view->columnAt(pos.x());
    if (row < 0 || row >= m_lines || column < 0 || m_view->isColumnHidden(column))
        return false;
    if (line)
        *line = row;
    if (logical)
        *logical = column;
    return true;
}

void DBGridEh::mousePressed(QMouseEvent *event)
{
    event->accept();
    m_leftPressed = false;
    int line = -1;
    int logical = -1;
    if (isDataCell(event->position().toPoint(), &line, &logical)) {
        if (hasRecords())
            moveToPosition(m_top + line);
        setCurrentColumn(columnAtLogical(logical));
    }
    // Only a press that went through (the move may fail) makes a click.
    m_leftPressed = event->button() == Qt::LeftButton;
}

void DBGridEh::mouseDoubleClicked(QMouseEvent *event)
{
    // The second press of a double click moves nothing; its release clicks again.
    event->accept();
    m_leftPressed = event->button() == Qt::LeftButton;
}

void DBGridEh::mouseReleased(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const bool pressed = m_leftPressed;
    m_leftPressed = false;
    int logical = -1;
    if (pressed && isDataCell(event->position().toPoint(), nullptr, &logical))
        emit cellClick(columnAtLogical(logical));
}

void DBGridEh::wheelTurned(QWheelEvent *event)
{
    event->accept();
    m_wheelRemainder += event->angleDelta().y();
    const int notches = m_wheelRemainder / WheelNotch;
    m_wheelRemainder -= notches * WheelNotch;
    moveBy(-notches);
}

void DBGridEh::focusLeft(QFocusEvent *event)
{
    // A waiting sort is applied once the focus has moved: a failure must not
    // break off the move.
    if (m_sortPending)
        QMetaObject::invokeMethod(this, guarded([this] {
            if (m_sortPending)
                applySort();
        }),
            Qt::QueuedConnection);
    // Leaving for another control drops an untouched new record; a switch of
    // windows, a popup or the menu bar entered from the keyboard is no control.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason
        || reason == Qt::MenuBarFocusReason)
        return;
    if (ResultSet *rs = resultSet())
        rs->cancelUntouchedInsert();
}

// --- Vertical scroll bar ---

void DBGridEh::scrollBarAction(int action)
{
    if (action == QAbstractSlider::SliderMove && m_vbar->isSliderDown())
        return; // the thumb acts on release
    const auto move = [this, action] {
        ResultSet *rs = resultSet();
        if (!hasRecords())
            return;
        const int last = rs->positionCount() - 1;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            moveToPosition(std::max(m_top - 1, 0));
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            moveToPosition(std::min(m_top + m_lines, last));
            break;
        case QAbstractSlider::SliderPageStepSub:
            moveBy(-visibleRowCount());
            break;
        case QAbstractSlider::SliderPageStepAdd:
            moveBy(visibleRowCount());
            break;
        case QAbstractSlider::SliderToMinimum:
            rs->first();
            break;
        case QAbstractSlider::SliderToMaximum:
            rs->last();
            break;
        default:
            break;
        }
    };
    moveForScrollBar(m_vbar, move, [this] {
        if (!m_vbar->isSliderDown())
            m_vbar->setSliderPosition(m_vbar->value());
        syncScrollBar();
    });
}

void DBGridEh::scrollBarReleased()
{
    const int position = m_vbar->sliderPosition();
    const auto move = [this, position] {
        ResultSet *rs = resultSet();
        if (!hasRecords() || position == m_vbar->value())
            return;
        if (position <= m_vbar->minimum())
            rs->first();
        else if (position >= m_vbar->maximum())
            rs->last();
        else
            moveToPosition(position - 1);
    };
    moveForScrollBar(m_vbar, move, [this] {
        m_vbar->setSliderPosition(m_vbar->value());
        syncScrollBar();
    });
}

// --- Widget ---

QTableView *DBGridEh::view() const
{
    return m_view;
}

QWidget *DBGridEh::cellArea() const
{
    return m_view->viewport();
}

QHeaderView *DBGridEh::titleRow() const
{
    return m_view->horizontalHeader();
}

QHeaderView *DBGridEh::indicatorColumn() const
{
    return m_view->verticalHeader();
}

QRect DBGridEh::cellRect(int line, const ColumnEh *column) const
{
    const int logical = logicalIndexOf(column);
    if (line < 0 || line >= m_lines || logical < 0)
        return QRect();
    // The view's rectangle of an item leaves out the grid lines already.
    return m_view->visualRect(m_model->index(line, logical));
}

ColCellParamsEh DBGridEh::cellParams(int position, ColumnEh *column) const
{
    ColCellParamsEh params;
    const ResultSet *rs = resultSet();
    if (!column)
        return params;
    params.alignment = column->alignment;
    params.font = column->font.resolve(font());
    params.readOnly = true;
    if (!rs || !rs->isActive())
        return params;

    // Stripes belong to the record numbers; without one (inserting) every row is even.
    const int recNo = rs->recNoAt(position);
    params.background
        = palette().color(recNo > 0 && recNo % 2 == 1 ? QPalette::Base : QPalette::Button);
    if (position == rs->currentPosition()) {
        params.state |= CellState::Current;
        if (rs->state() == ResultSet::State::Insert)
            params.state |= CellState::NewRecord;
    }
    if (hasFocus())
        params.state |= CellState::Focused;
    if (const Field *field = fieldOf(column)) {
        params.text = field->displayText(position);
        params.checkboxState = checkboxStateOf(*field, position);
    }
    if (column->onGetCellParams)
        column->onGetCellParams(column, false, params);
    return params;
}

void DBGridEh::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // A new size brings back the default height of every line.
    resetLineHeights();
    relayoutLines();
}

void DBGridEh::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    applyColumnLayout();
    relayoutLines();
}

void DBGridEh::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        applyFont();
}

void DBGridEh::applyFont()
{
    // Title row and lines follow the font.
    m_view->titleHeader()->setFont(font());
    m_view->titleHeader()->setRowHeight(titleHeight());
    resetLineHeights();
    relayoutLines();
}

bool DBGridEh::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_vbar && event->type() == QEvent::Wheel) {
        wheelTurned(static_cast<QWheelEvent *>(event));
        return true;
    }
    if (watched == m_view->horizontalScrollBar()
        && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        syncScrollBar();
    return QFrame::eventFilter(watched, event);
}
