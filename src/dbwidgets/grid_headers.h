#pragma once

#include <QHeaderView>

struct ColumnEh;
class DBGridEh;

// The title row: raised button-face titles, centred, with room for a sort
// marker. Columns move by dragging a title: with the left button on a title
// that does not sort, with the right button on any title. A sorting title is a
// button for the left one: pressed in while the button is down over it, and
// clicked when the button comes up over the title it went down on.
class TitleHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit TitleHeader(QWidget *parent = nullptr);

    void setRowHeight(int height);
    QSize sizeHint() const override;

    // The sorting title whose button is down, -1 when none; and whether it is
    // drawn pressed in (the mouse is over it).
    int pressedTitle() const { return m_pressed; }
    bool isPressedIn() const { return m_pressed >= 0 && m_pressedIn; }

signals:
    void titlePressed(int logicalIndex);
    // modifiers: the keyboard's when the button came up.
    void titleClicked(int logicalIndex, Qt::KeyboardModifiers modifiers);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    ColumnEh *column(int logicalIndex) const;
    void forwardAsLeft(QMouseEvent *event);
    bool isOverTitle(const QPoint &pos, int logicalIndex) const;
    void setPressedIn(bool in);

    int m_height = 0;
    bool m_rightDrag = false; // a right-button column move is under way
    int m_pressed = -1; // a left press on a sorting title: no move
    bool m_pressedIn = false;
};

// The indicator column: an 11-pixel raised strip left of the data with the
// current line's glyph (triangle browsing, I-beam editing, asterisk
// inserting). Dragging a line's lower boundary changes that line's height.
class IndicatorHeader : public QHeaderView
{
    Q_OBJECT

public:
    static constexpr int Width = 11;

    IndicatorHeader(const DBGridEh &grid, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool isResizing() const { return m_resizing; }

signals:
    void lineResizeFinished();

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    const DBGridEh &m_grid;
    bool m_resizing = false;
};

// Draws a raised button-face cell, as the title row and the indicator column
// use, or a pressed-in one.
void drawFixedCell(
    QPainter *painter, const QRect &rect, const QPalette &palette, bool sunken = false);
