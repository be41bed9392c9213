#pragma once

#include "composition.h"
#include "reportbands.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace Tabulon {

class DataSet;

/** Number masks of the page settings: integers ",#0" (or "#0" without separator). */
QString integerMask(bool useseparator);
/** Decimal numbers: the integer mask with 1 to 5 decimal places (",#0.000"); any other count prints whole numbers. */
QString decimalMask(int decimals, bool useseparator);
/** An exact decimal field of a declared scale: the integer mask with that many decimal places (",#0.00"). */
QString exactDecimalMask(int scale, bool useseparator);

/**
 * What the user is told about columns left out because they do not fit the
 * page; empty for none. Past maxNamed titles the rest are counted instead of
 * named (0: name all).
 */
QString leftOutNotice(const QStringList &titles, int maxNamed = 0);

/** Width of the row-number column: 10 report pixels a digit of the data set's record count. */
int rowNumberColumnWidth(const DataSet &dataSet);

/** The fit test: a column of width w placed at x still fits a band of width W. */
bool columnFitsBand(int x, int w, int W);

/**
 * The titles of the columns a composition would leave out because they do
 * not fit a band of width W, in print order, found without composing.
 */
QStringList columnsLeftOut(const Composition &composition, int bandWidth);

/** The running state of one composition. */
struct ComposerState
{
    /** Width in report pixels taken by the columns placed so far. */
    int usedwidth = 0;
    /** Times each report column (by grid index, -1 for the row number) was placed. */
    QHash<int, int> placed;
    /** Titles of the columns left out because they did not fit, in print order. */
    QStringList leftOut;
    /** Number of columns placed. */
    int placedCount = 0;
};

/**
 * Turns a composition into the elements of the six bands of a report set up
 * by setUpReportBands(), on the data set that drives the detail band: the
 * page settings go to the report's page, the bands are emptied and filled,
 * and the report title is set. The engine is not started. Throws
 * Error when the page leaves no room for the report (before anything
 * changes, or after composing when no column fits or one row with its
 * headings and footer does not), or with the data set's error for a field it
 * does not know. The title band grows by 25 for each title line: the caller
 * resets it to its designed height (40) before composing again. state is
 * reset first and holds, also after an error, what was placed and left out.
 */
void composeReport(const Composition &composition, const ReportBands &bands, DataSet *dataSet, ComposerState &state);

/** The pieces of composeReport(), for callers that place columns one at a time. */
namespace composer {

/** Throws when the report's page leaves no printable width or height. */
void checkPrintableArea(const Report &report);
/** Empties the six bands and adds the table's left rules; resets the state. */
void beginComposition(const ReportBands &bands, ComposerState &state);
/**
 * Places one report column at state.usedwidth with its data cell, headings,
 * footer and summary cells and rules; a column that does not fit the rest of
 * the band is left out (its title goes to state.leftOut).
 */
void addColumnElements(const ReportBands &bands, DataSet *dataSet, const Composition &composition,
                       const CompositionColumn &column, ComposerState &state);
/**
 * Centres the placed table, closes it with rules, drops footer and summary
 * rows without totals, and adds the page label, the continuation header, the
 * page number, the report title and the report header lines.
 */
void addPageElements(const ReportBands &bands, const Composition &composition);
/** Throws when no column was placed though some were chosen, or one row with headers and footer does not fit. */
void checkComposedRoom(const ReportBands &bands, const ComposerState &state);
/**
 * Removes the group bands of an earlier composition, then adds a group
 * header and footer for each of the composition's groups, outermost first:
 * the heading "Title: value" across the table, and a footer with the
 * summary row's cells, whose totals start over after each group. Called
 * once the page elements are placed (the footers copy the summary row).
 */
void addGroupBands(const ReportBands &bands, const Composition &composition, DataSet *dataSet);

} // namespace composer

} // namespace Tabulon
