#pragma once

// Inner parts of the data grid: the model that maps the column collection onto
// the table's model, the cell delegate, the title and indicator headers.

#include "dbgrid.h"
#include "tablemodel.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QHeaderView>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>

#include <vector>

/** What of a column changed, so that the grid redoes no more than needed. */
enum class GridColumnAspect { Title, Field, Width, Visibility, Look };

/** The editable value a text typed into a cell stands for, by field type. */
struct CellInput
{
    QVariant value;
    QString error; // empty when the text is a valid value
};
CellInput parseCellInput(TFieldType type, const QString &text);

/** Asks the grid's confirmation question (replaceable through DBGrid::setConfirmFunction). */
bool gridConfirm(const QString &question, QWidget *parent);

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
    TFieldType fieldType(int column) const;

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

/** Paints the cells in their column's colour with the grid's lines; edits memos in several lines. */
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridDelegate(DBGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    DBGrid *m_grid;
};

/** The title row: each title in its column's title colour and the grid's title font. */
class TitleHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TitleHeader(DBGrid *grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    DBGrid *m_grid;
};

/** The indicator column: an arrow at the current row, a bar while it is edited, a star when new. */
class IndicatorHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit IndicatorHeader(DBGrid *grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    DBGrid *m_grid;
};

class DBGrid::Private
{
public:
    explicit Private(DBGrid *q) : q(q) {}

    void init();
    void detach();
    void rebind();
    void applyOptions();
    void applyColumnLayout();
    void columnChanged(Column *column, GridColumnAspect aspect);
    void beginColumnsChange();
    void endColumnsChange();
    void currentChanged(const QModelIndex &current, const QModelIndex &previous);
    bool keyPress(QKeyEvent *event);
    void focusLeft();
    /** Writes the pending edits of the table; throws with the database's message. */
    void post(bool commitEditor);
    /** post() under the application's error handling. */
    void guardedPost();
    int rowHeight() const;
    Table *table() const;
    bool selectionShown() const;

    DBGrid *q;
    GridModel *model = nullptr;
    GridDelegate *delegate = nullptr;
    QPointer<DataSet> boundSet;
    QColor color = QColor(255, 255, 255);
    QColor fixedColor = QColor(212, 208, 200);
    QColor titleFontColor = QColor(0, 0, 0);
    QFont titleFont;
    bool buildingDefaults = false;
    bool applyingLayout = false;
    bool syncingRecNo = false;
    bool inserting = false;
    int columnsChangeDepth = 0;
    int insertedRow = -1;         // a row inserted by the user and not yet touched
};
