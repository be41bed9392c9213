#pragma once

#include <tabulon/rowview.h>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace Tabulon {

/**
 * A row view as SQL for one table: the filter as a WHERE of parameters, the
 * sort as an ORDER BY with the key last, and the conditions that read the rows
 * past a known row (keyset paging on the sort columns and the key).
 *
 * The key's columns are never NULL; a sort column may be. NULLs are where the
 * engine puts them (SQLite: smaller than any value; PostgreSQL: larger), and
 * the conditions past a row follow that.
 */
class RowViewSql
{
public:
    RowViewSql() = default;
    /**
     * keyIsExpression: the key is written as it stands (rowid, ctid), not
     * quoted as a column. Throws Error for a field the table has not.
     */
    RowViewSql(const QSqlDatabase &db, const RowView &view, const QStringList &fieldNames,
               const std::vector<FieldType> &fieldTypes, const QStringList &keyColumns, bool keyIsExpression);

    bool hasFilter() const { return !m_filter.isEmpty(); }
    bool hasSort() const { return !m_sortColumns.isEmpty(); }
    /** The filter's conditions joined by AND, without WHERE; empty without a filter. */
    QString filter(std::vector<QVariant> &binds) const;
    /** " WHERE " and the filter, or nothing. */
    QString where(std::vector<QVariant> &binds) const;

    /** What a page selects first to find its neighbours: the sort columns, then the key. */
    QStringList anchorColumns() const;
    /** Of anchorColumns(), how many are the sort's (the rest are the key's). */
    int sortColumnCount() const { return int(m_sortColumns.size()); }
    /** " ORDER BY ..." in the view's order, or reversed; empty without sort and key. */
    QString orderBy(bool reversed) const;
    /** The rows strictly after (or before) the row whose anchorColumns() values are anchor. */
    QString past(const std::vector<QVariant> &anchor, bool after, std::vector<QVariant> &binds) const;
    /** " WHERE " with the filter and past(anchor, after): the filter's rows strictly after (before) the anchor's. */
    QString wherePast(const std::vector<QVariant> &anchor, bool after, std::vector<QVariant> &binds) const;

    /** Tells that a sort column holds no NULL, which keeps the conditions past a row simple for an index. */
    void setNullFree(int sortColumn, bool nullFree) { m_nullFree[size_t(sortColumn)] = nullFree; }
    /** SQL of sort column i as written in conditions (quoted). */
    QString sortColumnSql(int i) const { return m_sortColumns.at(i); }

private:
    QString m_driver;
    bool m_postgres = false;
    QStringList m_filter; // each condition with ? marks
    std::vector<QVariant> m_filterBinds;
    QStringList m_sortColumns; // quoted
    QStringList m_anchorNames; // what a server's sort values are selected as
    std::vector<char> m_descending;
    std::vector<char> m_nullFree;
    QStringList m_keyColumns; // as SQL
};

} // namespace Tabulon
