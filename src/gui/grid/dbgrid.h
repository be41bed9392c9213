#pragma once

#include <tabulon/tabulon_export.h>

#include <tabulon/datasource.h>

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

namespace Tabulon {

class DBGrid;

/** Text alignment of a grid column. */
enum class Alignment { Left, Right, Center };

/**
 * One column of a data grid: title, field, width, alignment, visibility,
 * colour. Made by DBGridColumns::add() (or by the grid from the data set's
 * fields) and owned by the collection; user-interface thread only.
 */
class TABULON_EXPORT Column : public QObject
{
    Q_OBJECT
public:
    /** A column of grid; use DBGridColumns::add(), which also puts it in the collection. */
    explicit Column(DBGrid *grid);
    ~Column() override;

    /** The title caption: the one set, or else the field's display label (the field name when the field is unknown). */
    QString title() const;
    /** Sets the title caption; the grid shows it at once. */
    void setTitle(const QString &caption);

    /** The name of the data set's field the column shows, exactly as the data set names it. */
    QString fieldName() const;
    /** Sets the field's name; the grid shows that field at once. */
    void setFieldName(const QString &name);
    /** The data set's field for this column, or nullptr when closed or unknown. */
    Field *field() const;

    /** Width in pixels: the one set, or the grid's default width for the field. */
    int width() const;
    /** Sets the width in pixels (negative counts as 0). */
    void setWidth(int pixels);

    /** The cells' alignment: the one set, else the field's default (defaultAlignment()). */
    Alignment alignment() const;
    /** The alignment of a column that sets none: numbers right, everything else left. */
    static Alignment defaultAlignment(FieldType type);
    /** Sets the cells' alignment. */
    void setAlignment(Alignment alignment);

    /** Whether the grid shows the column; a hidden column is not offered for printing either. True by default. */
    bool visible() const;
    /** Shows or hides the column. */
    void setVisible(bool visible);

    /** Cell colour; invalid means the grid's colour. */
    QColor color() const;
    /** Sets the cell colour; invalid for the grid's. */
    void setColor(const QColor &color);
    /** The title cell's colour; invalid means the grid's fixed colour. */
    QColor titleColor() const;
    /** Sets the title cell's colour; invalid for the grid's fixed colour. */
    void setTitleColor(const QColor &color);

    /** The grid the column belongs to. */
    DBGrid *grid() const;

signals:
    /** Something of the column changed. */
    void changed();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

/**
 * The grid's column collection, indexed from 0. An index outside the collection
 * fails with "List index out of bounds (<index>)".
 */
class TABULON_EXPORT DBGridColumns : public QObject
{
    Q_OBJECT
public:
    /** The collection of grid; the grid makes its own, reached by DBGrid::columns(). */
    explicit DBGridColumns(DBGrid *grid);
    ~DBGridColumns() override;

    /** Number of columns. While the host has added none, the grid makes one per field of an open data set. */
    int count() const;
    /** The column at index; throws Error "List index out of bounds (<index>)". */
    Column *items(int index) const;
    /** The same as items(index). */
    Column *operator[](int index) const;
    /**
     * Adds a column at the end and returns it (owned by the collection). The
     * first column the host adds replaces the columns made from the fields.
     */
    Column *add();
    /** Removes every column. */
    void clear();
    /** The grid the collection belongs to. */
    DBGrid *grid() const;

signals:
    /** A column was added or removed. */
    void changed();

private:
    friend class DBGrid;
    struct Private;
    std::unique_ptr<Private> d;
};

/**
 * The data-aware grid: shows the data source's data set through its column
 * collection; edits are written to the table when the row is left. Reads only
 * the rows it shows, so a table of millions of rows opens at once.
 * User-interface thread only, as every widget.
 *
 * \code
 * Table table;                        // the data set: a table of a SQLite file
 * table.setDatabaseName(folder);
 * table.setTableName(QStringLiteral("plants.db"));
 * table.open();
 * DataSource source;
 * source.setDataSet(&table);
 * DBGrid grid;
 * grid.setDataSource(&source);        // one column per field
 * \endcode
 */
class TABULON_EXPORT DBGrid : public QTableView
{
    Q_OBJECT
public:
    /** What the grid allows and draws. */
    enum Option {
        Editing = 0x1,
        Titles = 0x2,
        Indicator = 0x4,
        ColumnResize = 0x8,
        ColumnLines = 0x10,
        RowLines = 0x20,
        Tabs = 0x40,
        RowSelect = 0x80,
        AlwaysShowSelection = 0x100,
        ConfirmDelete = 0x200,
        CancelOnExit = 0x400,
        MultiSelect = 0x800,
        /**
         * A filter row under the titles: per column a condition fit for its
         * type, combined with AND, set as the table's row view's filter; a
         * clear control above the row indicators removes it. Off by default.
         */
        FilterRow = 0x1000,
    };
    Q_DECLARE_FLAGS(Options, Option)

    /** A grid without a data source; every option but row select, always show selection and multi-select is on. */
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    /** The data source whose data set the grid shows; not owned, forgotten when destroyed. None by default. */
    DataSource *dataSource() const;
    /** Sets the data source (not owned; nullptr: none) and shows its data set. */
    void setDataSource(DataSource *source);

    /** The column collection, owned by the grid. */
    DBGridColumns *columns() const;

    /** The options in force. */
    Options options() const;
    /** Sets the options; the grid follows them at once. */
    void setOptions(Options options);

    /** Default width in pixels of a column of this field when none is set. */
    int defaultColumnWidth(const Field *field) const;
    /**
     * The same width for a grid with these cell and title fonts; needs no
     * grid, so a report made without a screen gets the grid's columns.
     */
    static int defaultColumnWidth(const QFont &font, const QFont &titleFont, const Field *field);

    /** Cell colour of the grid, used by columns without a colour of their own. */
    QColor color() const;
    /** Sets the grid's cell colour. */
    void setColor(const QColor &color);
    /** Colour of the fixed cells (the indicator column). */
    QColor fixedColor() const;
    /** Sets the fixed cells' colour. */
    void setFixedColor(const QColor &color);
    /** Font and text colour of the column titles. */
    QFont titleFont() const;
    /** Sets the titles' font. */
    void setTitleFont(const QFont &font);
    /** The titles' text colour. */
    QColor titleFontColor() const;
    /** Sets the titles' text colour. */
    void setTitleFontColor(const QColor &color);

    /** Commits an open cell editor and writes the pending edits to the table; throws on failure. */
    void postEdits();

protected:
    /** Writes the pending edits when the current row changes. */
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    /** F5 reads the table again; after a lost connection any key connects again first. */
    void keyPressEvent(QKeyEvent *event) override;
    /** With CancelOnExit, a row inserted and left unedited is dropped when the focus leaves the grid. */
    void focusOutEvent(QFocusEvent *event) override;
    /** Writes the pending edits, so that closing the window loses nothing typed. */
    void hideEvent(QHideEvent *event) override;
    /** Row height and default column widths follow the grid's font. */
    void changeEvent(QEvent *event) override;

private:
    class Private;
    friend class Column;
    friend class DBGridColumns;
    friend class GridModel;
    friend class GridDelegate;
    friend class GridFilterRow;
    friend class IndicatorHeader;
    friend class TitleHeader;
    std::unique_ptr<Private> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DBGrid::Options)

} // namespace Tabulon
