#pragma once

#include "columnsource.h"
#include "composition.h"
#include "pagesetupfile.h"

#include <QList>
#include <QString>

namespace Tabulon {

/** One chosen report column: a column of the source by its index, or the row number, and its total. */
struct ChosenColumn
{
    /** Index into ColumnSource::columns; -1 for the running row number. */
    int column = -1;
    /** What its footer and summary cells compute; a field that cannot carry a total computes none. */
    TotalKind total = TotalKind::None;

    bool operator==(const ChosenColumn &) const = default;
};

/**
 * What the user chose for a report, by the columns of a ColumnSource: the
 * columns in print order with their totals, the title, and the group levels.
 */
struct ReportChoices
{
    /** The report columns in print order. */
    QList<ChosenColumn> columns;
    /** The report title as typed, surrounding blanks included. */
    QString title;
    /**
     * Whether the footer and summary rows print. The options dialog keeps
     * them while any sum or average box is ticked, on a chosen row or not.
     */
    bool totalRows = false;
    /** The group columns by index into the source, outermost first; none for a report without groups. */
    QList<int> groups;
    /** Each group of the outermost level starts on a new page. */
    bool groupNewPage = false;
    /** A group heading never stands alone at the foot of a page. */
    bool groupKeepWithRows = true;
    /** The title area says in words which rows the data set's filter leaves (a report header line). */
    bool filterInWords = false;
};

/**
 * The report column of the source's column i (-1: the row number, titled
 * "No.", 10 report pixels a digit of the data set's record count) computing
 * total k: its field, title, width and alignment as the source has them, the
 * field's type and declared scale from the source's data set (unknown when
 * the data set has no such field: composing it then fails). Throws
 * Error "List index out of bounds (i)" for an index the source lacks.
 */
CompositionColumn compositionColumn(const ColumnSource &source, int i, TotalKind k);

/**
 * The data set's filter in words, for a report's title area: "Rows where
 * Category = "Shark" and Length (cm) between 10 and 50"; empty without a
 * filter (or for a data set that filters nothing).
 */
QString filterInWords(const DataSet &dataSet);

/**
 * The composition of the choices on the source's columns with the page
 * settings: the one way from what the user chose to what the composer
 * places. Throws as compositionColumn() does.
 */
Composition makeComposition(const ColumnSource &source, const PageSetup &setup, const ReportChoices &choices);

} // namespace Tabulon
