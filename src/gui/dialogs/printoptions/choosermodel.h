#pragma once

#include "reportchoices.h"

#include <QList>
#include <QString>

using namespace Tabulon;

/**
 * The user's choices in the options dialog, one row a chooser row: the
 * numbering row (row 0) and one row a grid column offered. A row is
 * selected while it has an order number; the selected rows' numbers are
 * 1 to m without gaps or repeats; a row totals by sum or by average, never
 * both, and keeps its ticks while deselected. No widget: the dialog shows
 * the rows and tells the model what the user changed.
 */
class ChooserModel
{
public:
    /** What one chooser row stands for and what is chosen on it. */
    struct Row
    {
        /** Index of the grid column; -1 for the numbering row. */
        int column = -1;
        /** The title the row shows; the numbering row's is "No.". */
        QString title;
        /** Whether the column offers a sum and an average. */
        bool numeric = false;
        /** Print position 1 to m; 0 while the row is not selected. */
        int order = 0;
        bool sum = false;
        bool average = false;

        bool selected() const { return order > 0; }
    };

    /** Whether every row, no row or some rows are selected. */
    enum class Selection { All, None, Some };

    /** Removes every row. */
    void clear() { m_rows.clear(); }
    /** Adds a row for the grid column (-1: the numbering row), unselected and without ticks; its row number. */
    int addRow(int column, const QString &title, bool numeric);

    /** Whether row k's column offers a sum and an average. */
    void setNumeric(int k, bool numeric) { m_rows[k].numeric = numeric; }

    int rowCount() const { return int(m_rows.size()); }
    /** Row k; k must be a row number. */
    const Row &row(int k) const { return m_rows.at(k); }

    /** Number of selected rows. */
    int selectedCount() const;
    /** The highest order number; 0 when no row is selected. */
    int highestOrder() const;
    Selection selection() const;

    /**
     * Selects row k at the next position after the highest, or deselects it:
     * its number goes and every higher number drops by one. A row already in
     * that state is left as it is.
     */
    void setSelected(int k, bool selected);
    /** Lowers every order number above removed by one. */
    void closeOrderGap(int removed);

    /** Ticks or unticks row k's sum or average box; ticking one unticks the other. */
    void setTotal(int k, TotalKind kind, bool ticked);
    /** Whether any sum or average box is ticked, on a selected row or not. */
    bool anyTotalTicked() const;
    /** What row k's footer computes: an average wins over a sum; none for a row without totals to offer. */
    TotalKind total(int k) const;

    /** The selected rows in order-number order. */
    QList<int> rowsInOrder() const;

private:
    QList<Row> m_rows;
};
