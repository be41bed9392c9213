#pragma once

#include "dbgrid.h"

#include <QHeaderView>

/** The title row: each title in its column's title colour and the grid's title font. */
class TitleHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TitleHeader(DBGrid *grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    DBGrid *m_grid;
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
