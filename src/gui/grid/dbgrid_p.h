#pragma once

// The grid's private state and the work behind its public operations.

#include <tabulon/dbgrid.h>

#include <QColor>
#include <QFont>
#include <QModelIndex>
#include <QPointer>

class QKeyEvent;

namespace Tabulon {

class GridDelegate;
class GridFilterRow;
class GridModel;
class TableModel;

/** What of a column changed, so that the grid redoes no more than needed. */
enum class GridColumnAspect { Title, Field, Width, Visibility, Look };

/**
 * Asks the user to confirm a deletion (true: delete), and whether to write
 * over a row that someone else changed while it was being edited (true:
 * overwrite; false: keep the edits aside on the clipboard and show the row as
 * it is now).
 */
using GridConfirmFunction = std::function<bool(const QString &question)>;
/**
 * Replaces the confirmation of every grid of the program (tests); an empty
 * function restores the real question boxes. It is called on the
 * user-interface thread.
 */
void setGridConfirmFunction(GridConfirmFunction confirm);

/** Asks the grid's confirmation question (replaceable through setGridConfirmFunction). */
bool gridConfirm(const QString &question, QWidget *parent);
/** Asks a question with two answers named yes and no; true for yes (replaceable as gridConfirm). */
bool gridChoose(const QString &question, const QString &yes, const QString &no, QWidget *parent);

struct Column::Private
{
    explicit Private(DBGrid *grid)
        : m_grid(grid)
    {
    }

    DBGrid *m_grid;
    QString m_title;
    bool m_titleSet = false;
    QString m_fieldName;
    int m_width = -1;
    int m_alignment = -1; // -1: follows the field (numbers right, text left)
    bool m_visible = true;
    QColor m_color;
    QColor m_titleColor;
};

struct DBGridColumns::Private
{
    DBGrid *m_grid;
    std::vector<std::unique_ptr<Column>> m_items;
    bool m_default = false; // the columns were made from the fields, not set by the host
};

class DBGrid::Private
{
public:
    explicit Private(DBGrid *q)
        : q(q)
    {
    }

    void init();
    void detach();
    void rebind();
    void applyOptions();
    void applyColumnLayout();
    void columnChanged(Column *column, GridColumnAspect aspect);
    /** Makes the filter row's cells again for the columns and fields there are now. */
    void rebuildFilterRow();
    void beginColumnsChange();
    void endColumnsChange();
    void currentChanged(const QModelIndex &current, const QModelIndex &previous);
    bool keyPress(QKeyEvent *event);
    void focusLeft();
    /** Writes the pending edits of the table; throws with the database's message. */
    void post(bool commitEditor);
    /** post() under the application's error handling. */
    void guardedPost();
    /**
     * Asks the user about a row someone else changed while it was edited:
     * write over it, or keep the edits aside (on the clipboard) and show the
     * row as it is now.
     */
    void resolveConflict(TableModel *source);
    /** The table's connection was lost: say so, unless a write has made it again already. */
    void connectionLost();
    /** Connects again when the connection was lost; throws when it cannot. */
    void reconnectIfLost();
    /** F5: reads the table again (connecting again when needed), keeping edits and the current cell. */
    void refresh();
    int rowHeight() const;
    Table *table() const;
    bool selectionShown() const;

    DBGrid *q;
    std::unique_ptr<DBGridColumns> columns;
    QPointer<DataSource> dataSource;
    Options options = Editing | Titles | Indicator | ColumnResize | ColumnLines | RowLines | Tabs | ConfirmDelete
                      | CancelOnExit;
    GridModel *model = nullptr;
    GridDelegate *delegate = nullptr;
    GridFilterRow *filterRow = nullptr; // shown with FilterRow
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
    int insertedRow = -1;                   // a row inserted by the user and not yet touched
    QMetaObject::Connection lostConnection; // the table model's connectionLost
};

} // namespace Tabulon
