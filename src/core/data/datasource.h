#pragma once

#include "tabulon_export.h"

#include "dataset.h"

#include <QObject>

#include <memory>

namespace Tabulon {

/** Links a data set to the controls that show it; the data set may be none. */
class TABULON_EXPORT DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);
    ~DataSource() override;

    DataSet *dataSet() const;
    void setDataSet(DataSet *dataSet);

signals:
    void dataSetChanged();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Tabulon
