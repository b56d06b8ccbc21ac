#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

class DBGridEh;
class IndicatorHeader;
class TitleHeader;

// The item view inside the grid. It paints what the grid's model holds and
// hands every input to the grid; it never scrolls vertically itself, since its
// rows are exactly the lines on screen.
class GridView : public QTableView
{
    Q_OBJECT

public:
    explicit GridView(DBGridEh &grid);

    TitleHeader *titleHeader() const { return m_title; }
    IndicatorHeader *indicatorHeader() const { return m_indicator; }
    // Scrolls horizontally until the column is fully in view (or leftmost).
    void scrollColumnIntoView(int logicalIndex);

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    DBGridEh &m_grid;
    TitleHeader *m_title;
    IndicatorHeader *m_indicator;
};

// Paints one data cell from its model roles alone (GridModel): the
// background, then a check box for a cell with a check state or the clipped
// text in its font, colour and alignment.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit GridDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
};
