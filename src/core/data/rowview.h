#pragma once

#include <tabulon/tabulon_export.h>

#include <tabulon/fieldtype.h>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace Tabulon {

/** One column of a sort: a field and its direction. */
struct TABULON_EXPORT SortColumn
{
    /** The field sorted by, exactly as the data set names it. */
    QString field;
    /** True: largest first; false (the default): smallest first. */
    bool descending = false;

    /** True when every member is equal. */
    bool operator==(const SortColumn &) const = default;
};

/**
 * A condition on one field. Text compares without regard to case; the values
 * are typed for the field (parseFilterValue()) and reach the database as
 * parameters, never as SQL.
 */
struct TABULON_EXPORT FilterCondition
{
    /** The comparison of a condition. */
    enum class Op {
        Contains,   ///< text
        StartsWith, ///< text
        Equals,     ///< text (without regard to case), numbers, dates, booleans
        NotEquals,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        Between, ///< value <= field <= value2
        IsEmpty, ///< NULL, or for text also the empty text
        IsNotEmpty,
    };
    /** The field the condition tests, exactly as the data set names it. */
    QString field;
    /** How the field is compared; Equals by default. */
    Op op = Op::Equals;
    /** The value compared with, typed for the field (parseFilterValue()); unused by IsEmpty and IsNotEmpty. */
    QVariant value;
    /** Between's upper bound; unused by the other operators. */
    QVariant value2; ///< Between's upper bound

    /** True when every member is equal. */
    bool operator==(const FilterCondition &) const = default;
};

/**
 * What rows of a table are shown and in which order: the rows meeting every
 * condition of the filter (AND), sorted by the sort columns and then by the
 * table's key, so that the order is total. Empty: every row, in key order.
 * NULLs sort where the engine puts them: first in ascending order on SQLite,
 * last on PostgreSQL.
 */
struct TABULON_EXPORT RowView
{
    /** The sort columns, the first the most significant; empty: key order. */
    std::vector<SortColumn> sort;
    /** The conditions a row must all meet; empty: every row. */
    std::vector<FilterCondition> filter;

    /** True when the view neither filters nor sorts. */
    bool isEmpty() const { return sort.empty() && filter.empty(); }
    /** True when every member is equal. */
    bool operator==(const RowView &) const = default;
};

/** The operators as written in a filter's text: "contains", "starts", "=", "<>", "<", "<=", ">", ">=", "between", "empty", "notempty". */
TABULON_EXPORT QString filterOpText(FilterCondition::Op op);
/** The operators a field of this type takes. */
TABULON_EXPORT std::vector<FilterCondition::Op> filterOpsFor(FieldType type);
/** Whether the operator takes no value, one, or two (Between). */
TABULON_EXPORT int filterOpOperands(FilterCondition::Op op);

/**
 * The typed value of text typed for a field of this type: a whole number for
 * integers, a number for floating point, the digits of an exact decimal, an
 * ISO date or time ("2024-03-31", "13:45", "2024-03-31 13:45:10"), true or
 * false; text as it stands. Throws Error saying what is wrong.
 */
TABULON_EXPORT QVariant parseFilterValue(FieldType type, const QString &text, const QString &fieldName);

/**
 * A condition from its text, "FIELD OP VALUE" ("Category = Shark", "Length (cm)
 * between 10 and 50", "Notes empty"): the field is the longest field name the
 * text starts with, then an operator the field's type takes, then its values.
 * Throws Error with a message naming what is wrong (field, operator or
 * value).
 */
TABULON_EXPORT FilterCondition parseFilterCondition(const QString &text, const QStringList &fieldNames,
                                                    const std::vector<FieldType> &fieldTypes);

/** The condition in words, for a report's title area: Category contains "shark". */
TABULON_EXPORT QString describeFilterCondition(const FilterCondition &condition, FieldType type);

/**
 * The view after a click on the heading of field, as a grid sorts: a click
 * sorts by the field alone, ascending; again, descending; a third time, back
 * to the table's key order. With add (Shift+click) the field is added after
 * the sort columns there are, or turned from ascending to descending, or
 * taken out. The filter stays.
 */
TABULON_EXPORT RowView rowViewAfterHeadingClick(RowView view, const QString &field, bool add);

} // namespace Tabulon
