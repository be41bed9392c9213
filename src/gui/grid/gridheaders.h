#pragma once

#include <tabulon/dbgrid.h>

#include <QHeaderView>

namespace Tabulon {

/**
 * The title row: each title in its column's title colour and the grid's title
 * font; a sorted column shows its direction, and its rank when several sort.
 */
class TitleHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TitleHeader(DBGrid *grid);
    QSize sizeHint() const override;

    /**
     * What a click on a column's title does: sorts the grid's table by the
     * column (again descending, a third time back to key order); with add
     * (Shift+click) the column is added to the sort, turned, or taken out.
     */
    void titleClicked(int logicalIndex, bool add);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    /** The height of the grid's filter row below the titles; 0 when it is not shown. */
    int filterRowHeight() const;

    DBGrid *m_grid;
    int m_pressed = -1; // the title pressed, not on its edge (where a press resizes)
    QPoint m_pressAt;
};

/** The indicator column: an arrow at the current row, a bar while it is edited, a star when new. */
class IndicatorHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit IndicatorHeader(DBGrid *grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    DBGrid *m_grid;
};

} // namespace Tabulon
