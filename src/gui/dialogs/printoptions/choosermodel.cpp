/*
 * Keeps the chooser's selection as order numbers held in the rows themselves, so print order,
 * counts and the selection state are worked out from the rows on each call. Selecting a row gives
 * it the next number; deselecting one closes the gap it leaves. That keeps the numbers contiguous,
 * and rowsInOrder() places rows by them.
 */
#include "choosermodel.h"

#include <algorithm>

using namespace Tabulon;

int ChooserModel::addRow(int column, const QString &title, bool numeric)
{
    Row row;
    row.column = column;
    row.title = title;
    row.numeric = numeric;
    m_rows.append(row);
    return int(m_rows.size()) - 1;
}

int ChooserModel::selectedCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Row &r) { return r.selected(); }));
}

int ChooserModel::highestOrder() const
{
    int highest = 0;
    for (const Row &r : m_rows)
        highest = std::max(highest, r.order);
    return highest;
}

ChooserModel::Selection ChooserModel::selection() const
{
    // A model without rows gives All, because 0 selected equals 0 rows and that test comes first.
    const int selected = selectedCount();
    if (selected == rowCount())
        return Selection::All;
    return selected == 0 ? Selection::None : Selection::Some;
}

void ChooserModel::setSelected(int k, bool selected)
{
    Row &row = m_rows[k];
    if (row.selected() == selected)
        return;
    if (selected) {
        row.order = highestOrder() + 1;
        return;
    }
    const int removed = row.order;
    row.order = 0;
    // With orders 1, 2 and 3, deselecting the row numbered 2 turns 3 into 2, so the next row
    // selected gets 3.
    closeOrderGap(removed);
}

void ChooserModel::closeOrderGap(int removed)
{
    for (Row &r : m_rows)
        if (r.selected() && r.order > removed)
            --r.order;
}

void ChooserModel::setTotal(int k, TotalKind kind, bool ticked)
{
    Row &row = m_rows[k];
    if (kind == TotalKind::Sum)
        row.sum = ticked;
    else if (kind == TotalKind::Average)
        row.average = ticked;
    if (ticked && kind == TotalKind::Sum)
        row.average = false;
    if (ticked && kind == TotalKind::Average)
        row.sum = false;
}

bool ChooserModel::anyTotalTicked() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const Row &r) { return r.sum || r.average; });
}

TotalKind ChooserModel::total(int k) const
{
    const Row &row = m_rows.at(k);
    // Ticks outlast a change to non-numeric through setNumeric(), so they are masked here.
    if (!row.numeric)
        return TotalKind::None;
    if (row.average)
        return TotalKind::Average;
    return row.sum ? TotalKind::Sum : TotalKind::None;
}

QList<int> ChooserModel::rowsInOrder() const
{
    // One slot for each order number: rows 0 to 2 with orders 2, 0 and 1 give the list {2, 0}.
    QList<int> byOrder(highestOrder(), -1);
    for (int k = 0; k < rowCount(); ++k)
        if (m_rows.at(k).selected())
            byOrder[m_rows.at(k).order - 1] = k;
    byOrder.removeAll(-1);
    return byOrder;
}
