#pragma once

#include <tabulon/dataset.h>

#include <QElapsedTimer>
#include <QList>
#include <QPointer>

#include <exception>
#include <vector>

class QAbstractItemModel;
class QTimer;

namespace Tabulon {

class RowStore;

/**
 * A data set over columns of an item model, which lives on the user-interface
 * thread and is only ever read there. Each field is one model column, named
 * by its header text when that is a plain, unused name (else "FieldN", N the
 * model column from 1) and labelled by the header text; its type is found
 * from the values of the first rows (Qt::EditRole, else Qt::DisplayRole).
 *
 * A production reads the rows from a row store: snapshot() hands one over
 * and starts filling it from the model in short slices between events, so
 * the first page needs only the first rows. The store of a model that has
 * not changed serves every later production too. When the model changes
 * (rows inserted, removed or moved, data or layout changed, reset, or the
 * model destroyed), a complete store stays with the productions that hold
 * it, while a store still filling stops and fails: its readers end with
 * modelChangedMessage(). The next snapshot takes the rows anew.
 */
class ItemModelDataSet : public DataSet
{
    Q_OBJECT
public:
    /** Fields for the given model columns, in that order; the model is not owned. */
    ItemModelDataSet(QAbstractItemModel *model, const QList<int> &modelColumns, QObject *parent = nullptr);
    ~ItemModelDataSet() override;

    QAbstractItemModel *model() const { return m_model; }
    /** The model column of each field, in field order. */
    const QList<int> &modelColumns() const { return m_modelColumns; }

    /** The model's row count; 0 while closed or when the model is gone. */
    int recordCount() const override;
    /** The rows through a row store (see the class); invalid while closed or when the model is gone. */
    DataSetSnapshot snapshot() const override;

    /**
     * Fills the current store to its end at once, on this thread; false with
     * the reason in error when the model is gone, changed or failed. For
     * callers that wait for a whole production on the user-interface thread
     * (a PDF written without an event loop).
     */
    bool fillNow(QString *error = nullptr);

    /**
     * The fields the report's rows are sorted by first, as Table::setReportSort
     * sorts a table's (stable: rows of equal values in the model's order;
     * empty values first; texts in the user's locale's order); empty (the
     * default) for the model's order. A report grouped by these fields finds
     * each group in one piece. A change makes the next snapshot take the rows
     * anew, reading the sort's fields of every row first. Unknown fields are
     * left out.
     */
    void setReportSort(const std::vector<SortColumn> &sort);
    std::vector<SortColumn> reportSort() const { return m_reportSort; }

    /** Time given to one slice of the filling, in milliseconds (4 unless set). */
    int sliceMilliseconds() const { return m_sliceMs; }
    void setSliceMilliseconds(int ms) { m_sliceMs = ms; }

    /** The message a production gets when the model changed before its rows were all taken. */
    static QString modelChangedMessage();
    /**
     * The message a production gets when the model failed (threw, or gave a
     * negative row count) while its rows were taken; why says how.
     */
    static QString modelFailedMessage(const QString &why);

    /** The field type a model column's values call for, looking at up to rowsToLook rows. */
    static FieldType fieldTypeOf(const QAbstractItemModel *model, int column, int rowsToLook = 100);
    /** A model value as a field of this type keeps it; invalid (null) for an empty cell. */
    static QVariant storedValue(FieldType type, const QVariant &value);

protected:
    void doOpen() override;
    void doClose() override;

private:
    std::shared_ptr<RowStore> currentStore() const;
    void failStore(std::exception_ptr error) const;
    void fillSlice();
    bool fillRows(qint64 budgetNs);
    void modelChanged();

    QPointer<QAbstractItemModel> m_model;
    QList<int> m_modelColumns;
    std::vector<FieldType> m_types;
    int m_sliceMs = 4;
    // The store being filled or filled; replaced after a change of the model.
    mutable std::shared_ptr<RowStore> m_store;
    mutable int m_storeRows = 0; // rows the store takes: the row count when it began
    mutable int m_nextRow = 0;
    std::vector<SortColumn> m_reportSort;
    // The model rows in the report's order, a store row each; empty for the model's order.
    mutable std::vector<int> m_rowOrder;
    QTimer *m_timer = nullptr;
};

} // namespace Tabulon
