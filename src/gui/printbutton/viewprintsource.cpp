/*
 * Turns a table view into the two things a print works from: a column collection and an open data
 * set. The constructor first sorts the model's columns into order (all of them, as the view places
 * them) and shown (without the hidden ones). It opens the data set on shown, then makes one column
 * for each entry of order and links it to a field through its position in shown.
 */
#include "viewprintsource.h"

#include <tabulon/tabulonerror.h>

#include <QHeaderView>
#include <QTableView>

namespace Tabulon {

namespace {

/** The alignment a model gives for a column: its header's, else its first cell's; none when neither says. */
std::optional<Alignment> modelAlignment(const QAbstractItemModel *model, int column)
{
    QVariant v = model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
    if (!v.isValid() && model->rowCount() > 0)
        v = model->data(model->index(0, column), Qt::TextAlignmentRole);
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const int flags = v.toInt(&ok);
    // The role may hold a plain number or a Qt::Alignment value; ok tells which of the two
    // conversions applies.
    const Qt::Alignment a = ok ? Qt::Alignment(flags) : v.value<Qt::Alignment>();
    if (a & (Qt::AlignRight | Qt::AlignTrailing))
        return Alignment::Right;
    if (a & Qt::AlignHCenter)
        return Alignment::Center;
    // A value with only a vertical flag, such as Qt::AlignVCenter, also ends here as Left.
    return Alignment::Left;
}

} // namespace

ViewPrintSource::ViewPrintSource(QTableView *view)
{
    QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model)
        throw Error(QStringLiteral("The table view has no model to print."));
    const QHeaderView *header = view->horizontalHeader();
    QList<int> order; // model columns in visual order
    QList<int> shown;
    for (int visual = 0; visual < model->columnCount(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0)
            continue;
        order.append(logical);
        if (!view->isColumnHidden(logical))
            shown.append(logical);
    }

    m_dataSet = std::make_unique<ItemModelDataSet>(model, shown);
    m_dataSet->open();
    m_source = std::make_unique<DataSource>();
    m_source->setDataSet(m_dataSet.get());

    m_columns = std::make_unique<DBGridColumns>(nullptr);
    for (const int logical : order) {
        Column *c = m_columns->add();
        const QString text = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        // Fields are looked up by position in shown, not by model column. With order 2, 0, 1 and
        // column 0 hidden, shown is 2, 1: column 1 takes field 1, and column 0 gets -1 and so no
        // field.
        const int index = int(shown.indexOf(logical));
        const Field *field = index >= 0 ? m_dataSet->fields().at(size_t(index)).get() : nullptr;
        // A hidden column names no field: it is never offered.
        c->setFieldName(field ? field->fieldName() : QString());
        c->setTitle(text);
        c->setWidth(view->columnWidth(logical));
        const std::optional<Alignment> alignment = modelAlignment(model, logical);
        c->setAlignment(alignment ? *alignment
                                  : Column::defaultAlignment(field ? field->dataType() : FieldType::String));
        c->setVisible(field != nullptr);
    }
}

ViewPrintSource::~ViewPrintSource()
{
    // The source forgets the data set before it goes.
    if (m_source)
        m_source->setDataSet(nullptr);
}

} // namespace Tabulon
