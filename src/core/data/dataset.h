#pragma once

#include <tabulon/tabulon_export.h>

#include <tabulon/field.h>
#include <tabulon/rowview.h>
#include <tabulon/tablename.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Tabulon {

class RowStore;
class TableModel;

/**
 * What a reader on another thread needs to read a data set's records through
 * a connection of its own: plain values, copied when a production starts.
 */
struct TABULON_EXPORT DataSetSnapshot
{
    QString driverName;   ///< QtSql driver, "QSQLITE" for the embedded engine
    QString databaseName; ///< for SQLite the database file's path
    /** A server: its host name; empty for SQLite or the local socket. */
    QString hostName;
    /** A server: its port; -1 for the driver's default. */
    int port = -1;
    /** A server: the user to connect as; empty for the default. */
    QString userName;
    /** A server: the password, when one was given to the connection; empty otherwise. */
    QString password;
    /** A server: the driver's connection options (QSqlDatabase::setConnectOptions()). */
    QString connectOptions;
    QString tableName;      ///< SQL name of the table, unquoted
    QString schemaName;     ///< the table's schema on a server; empty for SQLite
    QStringList keyColumns; ///< what orders the rows: the primary key's columns, SQLite's rowid; empty: stored order
    QString rowOrder;       ///< without a key: what the grid breaks a sort's ties by (a server's ctid), or empty
    QStringList fieldNames; ///< every field, in data set order
    /** The type of every field, in the order of fieldNames. */
    std::vector<FieldType> fieldTypes;
    RowView view; ///< the rows read and their order: the filter's rows, sorted, the key last
    /** Set: the records come from this store (rows taken from an item model), not from a database. */
    std::shared_ptr<const RowStore> rows;

    /** True when the snapshot names something to read: a store of rows or a driver, and a table. */
    bool isValid() const { return (rows || !driverName.isEmpty()) && !tableName.isEmpty(); }
    /** Index of the field with this exact name, or -1. */
    int indexOf(const QString &fieldName) const { return int(fieldNames.indexOf(fieldName)); }
};

/**
 * A data set: a named set of fields with records, closed or active. Field lookup
 * by name fails with "<name>: Field '<field>' not found".
 */
class TABULON_EXPORT DataSet : public QObject
{
    Q_OBJECT
public:
    /** The life of a data set: closed, being opened, open with its fields. */
    enum class State { Closed, Opening, Active };
    Q_ENUM(State)

    /** A closed data set without fields. */
    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    /** The current state; Closed on a new data set. */
    State state() const;
    /** True while the data set is open (state() is Active). */
    bool active() const;

    /** Opens the data set; throws Error with the database's message on failure. */
    void open();
    /** Closes the data set; the fields go away. */
    void close();

    /** The fields, empty while closed. */
    const std::vector<std::unique_ptr<Field>> &fields() const;
    /** The field of this exact name, or nullptr. */
    Field *findField(const QString &fieldName) const;
    /** The field of this exact name; throws "<name>: Field '<field>' not found" when there is none. */
    Field *fieldByName(const QString &fieldName) const;

    /** Number of records; 0 while closed. */
    virtual int recordCount() const = 0;
    /** Index of the current record, -1 when there is none. */
    int recNo() const;
    /** Moves to the first record (none in an empty data set). */
    void first();
    /** Makes row (0-based; -1: none) the current record; emits currentChanged() when it changes. */
    void setRecNo(int row);

    /** Everything another thread needs to read the records with its own connection. */
    virtual DataSetSnapshot snapshot() const = 0;

signals:
    /** The data set was opened or closed; state is the new state. */
    void stateChanged(DataSet::State state);
    /** The current record moved to recNo (-1: none). */
    void currentChanged(int recNo);

protected:
    /** Opens the source and sets the fields (setFields()); throws Tabulon::Error on failure. */
    virtual void doOpen() = 0;
    /** Closes the source; the fields are dropped after it. */
    virtual void doClose() = 0;
    /** Whether there is a record, asked as the data set opens: recordCount() > 0 unless known sooner. */
    virtual bool hasRecords() const { return recordCount() > 0; }
    /** Sets the fields, in data set order; called by doOpen(). */
    void setFields(std::vector<std::unique_ptr<Field>> fields);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

/**
 * A table of the embedded database: the table "X" in the file "X.db" of the
 * database directory, or any table named by setSource(): a table of a SQLite
 * file, or a table on a PostgreSQL server (by Qt's QPSQL driver). Table and
 * field names are always quoted as identifiers.
 *
 * A server's table is read in its primary key's order; one without a primary
 * key is read in the server's order and is read-only (isReadOnly()).
 */
class TABULON_EXPORT Table : public DataSet
{
    Q_OBJECT
public:
    /** A closed table of the embedded engine, named by nothing yet. */
    explicit Table(QObject *parent = nullptr);
    ~Table() override;

    /** Directory of the database files, ending in a separator or not. */
    QString databaseName() const;
    /** Sets the directory of the database files; takes effect at the next open(). */
    void setDatabaseName(const QString &directory);
    /** Table name as given: "biolife.db" opens table "biolife" in that file. */
    QString tableName() const;
    /** Sets the table name ("biolife.db"); takes effect at the next open(). */
    void setTableName(const QString &name);
    /**
     * Names the table by a parsed name (a SQLite file and table, or a server's
     * table); takes the place of the database directory and table name.
     */
    void setSource(const TableName &name);
    /** The table's name in the common form, whichever way it was set; invalid when unset. */
    TableName source() const;
    /** True while the table is open and its records cannot be changed (a server's table without a primary key). */
    bool isReadOnly() const;

    /** QtSql driver, "QSQLITE" unless set. */
    QString driverName() const;
    /** Sets the QtSql driver ("QSQLITE", "QPSQL"); takes effect at the next open(). */
    void setDriverName(const QString &driver);

    /** The file the table lives in (for the embedded engine). */
    QString filePath() const;
    /** SQL name of the table, unquoted. */
    QString sqlTableName() const;

    /**
     * Exact: a large server table opens with its rows estimated and counted in
     * the background (the grid's model corrects itself when the count arrives);
     * this waits for that count.
     */
    int recordCount() const override;
    DataSetSnapshot snapshot() const override;

    /**
     * Shows only the rows of the view's filter, in its sort's order with the
     * key last; the grid, recordCount() and the records a report reads alike.
     * Takes effect at once on an open table and is kept over a reopening;
     * pending edits are written first. Throws Error for a field the
     * table has not, or with the database's message (the view then stays as
     * it was).
     */
    void setRowView(const RowView &view);
    /** The rows shown and their order; empty (every row, in key order) unless set. */
    RowView rowView() const;
    /**
     * The sort a report's rows come in before the view's sort (a grouped
     * report's group fields, outermost first); the grid keeps the view's
     * order. A field the view also sorts keeps the view's direction here and
     * leaves the view's sort. Empty by default; each composition sets it.
     */
    void setReportSort(const std::vector<SortColumn> &sort);
    /** The sort setReportSort() set; empty by default. */
    std::vector<SortColumn> reportSort() const;

    /** The editable model the grid shows, read a window at a time; nullptr while closed. */
    TableModel *model() const;
    /** Writes pending edits to the database; throws on failure. */
    void post();

protected:
    /** Opens the table through its own database connection. */
    void doOpen() override;
    /** Writes the pending edits, then closes the model and the connection. */
    void doClose() override;
    bool hasRecords() const override;

private:
    void openTable();
    void openServerTable();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Tabulon
