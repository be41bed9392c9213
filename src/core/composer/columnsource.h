#pragma once

#include <tabulon/fieldtype.h>
#include <tabulon/reportelement.h>

#include <QList>
#include <QString>

class QFont;

namespace Tabulon {

class DataSet;
class Field;

/** One column of the grid a report is made from, as the grid shows it. */
struct SourceColumn
{
    /** The title the grid shows. */
    QString title;
    /** The field of the data set the column shows. */
    QString fieldName;
    /** Width in report pixels. */
    int width = 0;
    /** Alignment of the cells' text. */
    TextAlignment alignment = TextAlignment::Left;
    /** Whether the grid shows the column. */
    bool visible = true;
};

/**
 * The columns of a grid in grid order and the data set behind them: what a
 * report is composed from, with no grid and no widget. The data set gives the
 * columns' field types and the row number's width; it is not owned.
 */
struct ColumnSource
{
    QList<SourceColumn> columns;
    const DataSet *dataSet = nullptr;

    /** The titles in grid order. */
    QStringList titles() const;
    /** The visible flags in grid order. */
    QList<bool> visibility() const;
};

/**
 * The width a grid gives a column of this field when none is set: a number
 * of average characters of font by the field's type (a date or time as wide as
 * its longest value, an exact decimal as wide as its declared digits), and at
 * least the field's label in titleFont. Ten characters for no field.
 */
int defaultColumnWidth(const QFont &font, const QFont &titleFont, const Field *field);

/** The alignment a grid gives a column of this type when none is set: numbers right, the rest left. */
TextAlignment defaultColumnAlignment(FieldType type);

/**
 * The program's grid over a data set's fields: one visible column a field,
 * titled by its label, with the default width (in the grid's 11 px font, its
 * titles in 13 px) and the default alignment. Titles are as the fields give
 * them; see makeTitlesDistinct().
 */
ColumnSource fieldColumnSource(const DataSet &dataSet);

/** Makes the source's equal titles distinct as the options dialog does (see distinctTitles()). */
void makeTitlesDistinct(ColumnSource &source);

} // namespace Tabulon
