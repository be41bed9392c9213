#pragma once

// The grid's model: maps the column collection onto the table's model, and
// turns the text typed into a cell into the value its field stores.

#include "tablemodel.h"
#include <tabulon/dbgrid.h>

#include <QAbstractTableModel>
#include <QCache>
#include <QPixmap>
#include <QPointer>

#include <vector>

namespace Tabulon {

/**
 * The editable value a text typed into a cell stands for, by field type: an
 * exact decimal as its digits in plain C notation ("12345678901234567.89"),
 * never through a double, for the database to take or refuse.
 */
struct CellInput
{
    QVariant value;
    QString error; // empty when the text is a valid value
};
CellInput parseCellInput(FieldType type, const QString &text);

/**
 * The grid's model: one column per column of the collection, rows and values
 * from the table's model, shown as the fields show them.
 */
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit GridModel(DBGrid *grid);

    void setSource(TableModel *source);
    TableModel *source() const { return m_source; }

    /** Re-reads the mapping of grid columns to the source's columns. */
    void remap();
    /** Source column of a grid column, -1 when its field is unknown. */
    int sourceColumn(int column) const;
    FieldType fieldType(int column) const;
    /** Digits after the point the column's exact decimal field declares; -1 when none. */
    int fieldScale(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Edits are written when the row is left (the grid does that), not when an editor closes.
    bool submit() override { return true; }
    void revert() override {}

    /** The message of the last rejected edit. */
    QString lastEditError() const { return m_editError; }

    /** True when the row holds edits not yet written. */
    bool rowModified(int row) const;
    /** True when the row was inserted and not yet written. */
    bool rowInserted(int row) const;

    void emitHeaderChanged(int first, int last) { emit headerDataChanged(Qt::Horizontal, first, last); }
    void emitColumnChanged(int column);
    void emitRowHeadersChanged();
    void beginStructureChange() { beginResetModel(); }
    void endStructureChange()
    {
        remap();
        endResetModel();
    }

private:
    QPixmap thumbnail(const QByteArray &bytes, const QSize &size) const;

    DBGrid *m_grid;
    QPointer<TableModel> m_source;
    std::vector<int> m_map;
    QString m_editError;
    mutable QCache<size_t, QPixmap> m_thumbnails{400};
};

} // namespace Tabulon
