/*
 * Holds a link to a data set that empties itself when the data set is destroyed, and signals only
 * a changed link.
 */
#include <tabulon/datasource.h>

#include <QPointer>

namespace Tabulon {

struct DataSource::Private
{
    QPointer<DataSet> dataSet; // none once the data set is gone
};

DataSource::DataSource(QObject *parent)
    : QObject(parent),
      d(std::make_unique<Private>())
{
}

DataSource::~DataSource() = default;

DataSet *DataSource::dataSet() const
{
    return d->dataSet;
}

void DataSource::setDataSet(DataSet *dataSet)
{
    if (d->dataSet == dataSet)
        return;
    // Stored before the signal, so slots calling dataSet() see the new link.
    d->dataSet = dataSet;
    emit dataSetChanged();
}

} // namespace Tabulon
