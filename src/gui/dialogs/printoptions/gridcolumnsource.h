#pragma once

#include "columnsource.h"

using namespace Tabulon;

namespace Tabulon {
class DBGridColumns;
class DataSet;
} // namespace Tabulon

/**
 * A grid's columns as a report is composed from them: per column its title,
 * field, width (its own or the grid's default), alignment and visibility, in
 * collection order, over the data set. No columns for none.
 */
ColumnSource gridColumnSource(const DBGridColumns *columns, const DataSet *dataSet);
