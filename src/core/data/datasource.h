#pragma once

#include <tabulon/tabulon_export.h>

#include <tabulon/dataset.h>

#include <QObject>

#include <memory>

namespace Tabulon {

/** Links a data set to the controls that show it; the data set may be none. */
class TABULON_EXPORT DataSource : public QObject
{
    Q_OBJECT
public:
    /** A data source linked to no data set. */
    explicit DataSource(QObject *parent = nullptr);
    ~DataSource() override;

    /** The linked data set, not owned; nullptr when none (or when it was destroyed). */
    DataSet *dataSet() const;
    /** Links dataSet (nullptr: none), not owned; emits dataSetChanged() when it changes. */
    void setDataSet(DataSet *dataSet);

signals:
    /** Another data set was linked. */
    void dataSetChanged();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Tabulon
