#pragma once

#include "itemmodeldataset.h"
#include <tabulon/dbgrid.h>

#include <memory>

class QTableView;

namespace Tabulon {

/**
 * What a print job needs of a table view, made as the grid hands it over: a
 * column collection (one column a model column, in the view's visual order,
 * with its header text, width in pixels and alignment; hidden columns are
 * there but invisible, as a grid's invisible columns) and a data source over
 * a data set of the model's shown columns. Made and used on the
 * user-interface thread; keeps the view's look as it was when made.
 */
class ViewPrintSource
{
public:
    /** Throws Error when the view has no model. */
    explicit ViewPrintSource(QTableView *view);
    ~ViewPrintSource();

    DBGridColumns *columns() const { return m_columns.get(); }
    DataSource *source() const { return m_source.get(); }
    ItemModelDataSet *dataSet() const { return m_dataSet.get(); }

private:
    std::unique_ptr<ItemModelDataSet> m_dataSet;
    std::unique_ptr<DataSource> m_source;
    std::unique_ptr<DBGridColumns> m_columns;
};

} // namespace Tabulon
