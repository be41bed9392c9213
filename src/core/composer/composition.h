#pragma once

#include <tabulon/fieldtype.h>
#include <tabulon/pagesettings.h>
#include <tabulon/reportelement.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace Tabulon {

/** What a report column's footer and summary cells compute. */
enum class TotalKind { None = 0, Sum = 1, Average = 2 };

/** One report column of a composition, in report pixels. */
struct CompositionColumn
{
    /** Index of the grid column it prints; -1 for the running row number. */
    int gridIndex = -1;
    /** The field the data cell prints; empty for the row number. */
    QString fieldName;
    /** The heading ("No." for the row number). */
    QString title;
    /** Width of the data cell in report pixels. */
    int width = 0;
    /** Alignment of the data cell's text. */
    TextAlignment alignment = TextAlignment::Left;
    /** Type of the field, which decides the number masks; FieldType::Unknown for the row number. */
    FieldType fieldType = FieldType::Unknown;
    /** Digits after the point an exact decimal field declares; -1 when none is declared. */
    int fieldScale = -1;
    /** What the footer and summary cells compute; a field that cannot carry a total computes none. */
    TotalKind total = TotalKind::None;

    bool isRowNumber() const { return gridIndex < 0; }
};

/**
 * Everything one composition of a report needs, as plain values: the chosen
 * columns in print order and the page settings. The composer turns it into
 * the elements of the six bands; it holds no widget and no grid.
 */
/** One level of groups: the field whose value starts a new group, and the title its heading shows. */
struct CompositionGroup
{
    QString fieldName;
    QString title;

    bool operator==(const CompositionGroup &) const = default;
};

struct Composition
{
    /** The report columns in print order; a column that does not fit the page is left out when composed. */
    QList<CompositionColumn> columns;
    /** Decimal places of decimal numbers and averages; outside 1 to 5 numbers print whole. */
    int decimals = 3;
    /** Whether numbers get a thousands separator. */
    bool useseparator = true;
    /** The report title as typed, surrounding blanks included (printed trimmed). */
    QString title;
    /** The report header lines, first line first; empty lines print nothing. */
    QStringList headerLines;
    /**
     * Whether the footer and summary rows print. The options dialog keeps them
     * while any sum or average box is ticked, on a chosen row or not.
     */
    bool totalRows = false;
    /** Paper, orientation and margins (millimetres) of the page. */
    ReportPage page;

    /** True when some column asks for a sum or an average. */
    bool anyTotal() const;

    /**
     * The levels of groups, outermost first: each group gets a heading (its
     * title and value) and, with totals, a footer of the group's totals. The
     * data set's rows must come sorted by these fields first. None: the
     * report as without groups.
     */
    QList<CompositionGroup> groups;
    /** Each group of the outermost level starts on a new page. */
    bool groupNewPage = false;
    /** A group heading never stands alone at the foot of a page: it goes on with the group's first row. */
    bool groupKeepWithRows = true;
};

} // namespace Tabulon
