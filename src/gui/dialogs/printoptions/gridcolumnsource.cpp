/*
 * Copies a grid's column collection into plain values, so that a report can be composed without
 * reaching into the grid's columns.
 */
#include "gridcolumnsource.h"

#include <tabulon/dbgrid.h>

using namespace Tabulon;

namespace {

TextAlignment textAlignment(Alignment alignment)
{
    switch (alignment) {
    case Alignment::Right: return TextAlignment::Right;
    case Alignment::Center: return TextAlignment::Center;
    case Alignment::Left: break;
    }
    return TextAlignment::Left;
}

} // namespace

ColumnSource gridColumnSource(const DBGridColumns *columns, const DataSet *dataSet)
{
    ColumnSource source;
    source.dataSet = dataSet;
    const int count = columns ? columns->count() : 0;
    source.columns.reserve(count);
    for (int i = 0; i < count; ++i) {
        const Column *column = columns->items(i);
        SourceColumn c;
        c.title = column->title();
        c.fieldName = column->fieldName();
        c.width = column->width();
        c.alignment = textAlignment(column->alignment());
        c.visible = column->visible();
        // Hidden columns go in too, marked by their visible flag, so that an index into this list
        // equals the index in the grid's collection.
        source.columns.append(c);
    }
    return source;
}
