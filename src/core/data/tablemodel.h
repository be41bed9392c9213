#pragma once

#include "rowviewsql.h"
#include <tabulon/rowview.h>

#include <QAbstractTableModel>
#include <QCache>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace Tabulon {

class RowCounter;
struct DataSetSnapshot;

/**
 * The rows of one database table as an editable model, read a window at a
 * time: the model knows how many rows there are and reads only the rows asked
 * for, in pages kept in a bounded cache. Any row, the last one included, is
 * reached at once, and memory does not grow with the table.
 *
 * Rows are in key order: SQLite's rowid, else the primary key; a table without
 * either is read in the database's order. Edits are kept per row until
 * submitAll() writes them (changed columns only, the row found by its key);
 * a deletion is written at once. Every identifier is quoted.
 */
class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    /** A model over table of db; the fields as the data set has them. Call select() to read. */
    TableModel(const QSqlDatabase &db, const QString &table, const QStringList &fieldNames, QObject *parent = nullptr);

    /** A table whose key the caller has read from the database's catalogue. */
    struct Source
    {
        QString from;           // the table as SQL: quoted, with its schema
        QStringList keyColumns; // the primary key's columns, in key order
        QString rowOrder;       // without a key: an expression for the stored order ("ctid"), or empty
    };
    /** A model over a table named by its quoted SQL name; read-only when it has no key. */
    TableModel(const QSqlDatabase &db, const Source &source, const QStringList &fieldNames, QObject *parent = nullptr);
    ~TableModel() override;

    /** Counts the rows again and forgets every row read; pending edits are dropped. */
    bool select();
    /**
     * Shows the rows of the view: the filter's rows only, in the sort's order
     * with the key last (fieldTypes: the fields' types, by position). Counts
     * again and forgets every row read, as select() does. Throws Error
     * for a field the table has not, or with the database's message when the
     * rows cannot be read so; the view is then as it was.
     */
    void setRowView(const RowView &view, const std::vector<FieldType> &fieldTypes);
    const RowView &rowView() const { return m_view; }
    /**
     * Forgets every row read as select() does, but shows estimate rows at once
     * and counts the table on a thread and connection of its own (where: the
     * connection's settings). The count, when it arrives, corrects the rows
     * (inserted or removed in the middle, so that the rows read from either
     * end stay in place). From then on, as after select(), the model's own
     * writes keep the count: it is never taken again.
     */
    void selectCountingLater(qint64 estimate, const DataSetSnapshot &where);
    /** False while the rows are an estimate and the count is still running. */
    bool isCountExact() const { return m_countExact; }
    /** The rows in the table as storedRowCount(), exact: waits for a count still running. */
    int exactRowCount();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    /** The stored value, as the database gives it (Display and Edit roles alike). */
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /** Keeps the value as an edit of its row, written by submitAll(). */
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /** Adds one new, empty row at row; one new row may be pending at a time. */
    bool insertRows(int row, int count, const QModelIndex &parent = {}) override;
    /** Deletes the rows from the table at once (a pending new row is only dropped). */
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

    /**
     * Writes every pending edit and new row; on failure the edits stay and
     * lastError() tells why. A row is written only while the table still holds
     * the values shown when its editing began, in the columns changed: when
     * someone else has changed one of them meanwhile, nothing is written and
     * conflict() holds the row as it is now (the model shows it so, with the
     * edits on top). A connection the server has lost is made again, once, and
     * the write tried again on it.
     */
    bool submitAll();

    /** A row that someone else changed while it was being edited. */
    struct WriteConflict
    {
        int row = -1;                 // the model's row; -1: none
        std::vector<QVariant> seen;   // the row's values when its editing began, by column
        std::vector<QVariant> stored; // the row's values in the table now, by column
        std::vector<QVariant> mine;   // the values typed, by column (the changed ones)
        std::vector<char> changed;    // per column: typed by the user
    };
    /** The conflict the last submitAll() stopped at; row -1 when none. */
    const WriteConflict &conflict() const { return m_conflict; }
    /** Takes the conflict's row as it is now for the one edited: the next submitAll() writes over it. */
    void acceptConflict();
    /** Gives up the edits of the conflict's row: it shows the table's values. */
    void dropConflict();

    /**
     * True when the server has ended this model's connection (a restart, an
     * administrator, the network): rows not read yet stay empty until
     * reconnect(). Edits are kept meanwhile.
     */
    bool isConnectionLost() const { return m_lost; }
    /** The lost connection as one sentence, with the server's reason and what to do. */
    QString lostConnectionText() const;
    /** Opens the connection again and forgets the rows read; false with lastError() when it cannot. */
    bool reconnect();
    /**
     * Reads the table again as it is now, connecting again if the connection
     * was lost: without pending edits counts the rows again too (as select()
     * does), with them keeps the count and the edits and reads the values again.
     */
    bool refresh();
    void revertRow(int row);
    void revertAll();
    /**
     * What orders the rows and finds one again: SQLite's rowid (under a name
     * no column has taken), else the primary key's columns; empty without either.
     */
    QStringList keyColumns() const { return m_readOnly ? QStringList() : m_keyColumns; }
    /** Without a key: the expression of the stored order the rows are paged and their ties broken by (ctid), or empty. */
    QString rowOrder() const { return m_readOnly && m_keyIsRowid ? m_keyColumns.value(0) : QString(); }
    /** True when rows cannot be found again to write them: no key. */
    bool isReadOnly() const { return m_readOnly; }
    /** Rows in the table as last counted, with this model's own writes. */
    int storedRowCount() const { return m_count; }
    bool isDirty() const { return !m_edits.empty() || m_insertedRow >= 0; }
    bool isDirty(const QModelIndex &index) const;
    /** True for the row added by insertRows() and not written yet. */
    bool isInsertedRow(int row) const { return row >= 0 && row == m_insertedRow; }

    /** The fields by name and position (values empty). */
    QSqlRecord record() const { return m_record; }
    /** The values of one row. */
    QSqlRecord record(int row) const;
    QStringList fieldNames() const { return m_fieldNames; }
    QSqlError lastError() const { return m_error; }
    /** The database's error of the last read that failed, if any. */
    QSqlError readError() const { return m_readError; }

    /** Rows held in memory now (read pages and edits): bounded, whatever the table's size. */
    int cachedRowCount() const;

    /** Rows a page holds; pages kept at most. */
    static constexpr int kPageRows = 128;
    static constexpr int kPagesKept = 64;

    // Writes are handed to the view as they are, not on an editor closing.
    bool submit() override { return true; }
    void revert() override {}

signals:
    /** A read found that the server ended the connection; raised once per loss, on the event queue. */
    void connectionLost();

private:
    struct Page
    {
        std::vector<QVariant> keys;   // per row: the row's key (one value per key column)
        std::vector<QVariant> sorted; // per row: the values of the view's sort columns, as read
        std::vector<QVariant> values; // rows x columns
        int rows = 0;
    };
    struct RowEdit
    {
        std::vector<QVariant> key;
        std::vector<QVariant> values;
        std::vector<char> changed;
        std::vector<QVariant> seen; // the row's values when its editing began
    };

    struct Anchor
    {
        std::vector<QVariant> first, last; // sort values and keys of a whole page's first and last rows
    };

    void findKey();
    /**
     * Counts the rows the view shows, under a ServerWait; -1 when that fails,
     * with the error and, when the wait gave up, the timeout's message.
     */
    qint64 countViewedRows(QSqlError *error, QString *timeoutMessage);
    /** Table row of a model row; -1 for the pending new row. */
    int tableRow(int row) const { return m_insertedRow >= 0 && row > m_insertedRow ? row - 1 : row; }
    const Page *page(int pageNo) const;
    QVariant storedValue(int tableRow, int column) const;
    std::vector<QVariant> keyOf(int tableRow) const;
    QString keyCondition(std::vector<QVariant> &binds, const std::vector<QVariant> &key,
                         const std::vector<QVariant> &original) const;
    bool writeRow(RowEdit &edit, bool insert, int tableRow = -1);
    enum class Check { Unchanged, AlreadyWritten, Conflict, Failed };
    /** Compares the row in the table with what the edit saw, inside the write's transaction. */
    Check checkStored(const RowEdit &edit, int tableRow);
    bool submitPending();
    /** Runs write once, and once more on a new connection when the server lost the old one. */
    template<class Write>
    bool withConnection(Write write);
    /** Notes a lost connection after a failed statement; true when it was lost. */
    bool noteLost(const QSqlError &error) const;
    /** After a failed read (m_readError): a connection lost now is told by connectionLost(). */
    void readFailed() const;
    void forgetRows();
    QString q(const QString &identifier) const;
    void resetRows(int count);
    void countArrived(qint64 rows, quint64 generation);
    void correctCount(qint64 rows);
    void countAgain();
    void fail(const QString &text, const QSqlError &cause = {});
    /** The table's rows as SQL: the view's filter, or the whole table. */
    QString viewedRows(std::vector<QVariant> &binds) const;
    /** After a write of a row under a view: the row leaves when it no longer meets the filter, moves when sorted. */
    void rowWritten(int tableRow, const RowEdit &edit);
    /** Takes a row out of the model as gone from the table (or from the view). */
    void takeOutRow(int row, int tableRow);

    QSqlDatabase m_db;
    QString m_table;
    QString m_from; // the table as SQL, quoted
    bool m_readOnly = false;
    QStringList m_fieldNames;
    QSqlRecord m_record;
    QStringList m_keyColumns;  // rowid or the primary key's columns; empty: no key
    bool m_keyIsRowid = false; // the key is an expression as it stands (rowid, ctid), not a column
    int m_count = 0;
    mutable QCache<int, Page> m_pages{kPagesKept};
    // Keys at the edges of pages read, by page: a page next to one of them is
    // read by its key range. One pair of keys a page at most.
    mutable std::map<int, Anchor> m_anchors;
    mutable QSqlError m_readError;
    std::map<int, RowEdit> m_edits; // by table row
    int m_insertedRow = -1;
    RowEdit m_inserted;
    QSqlError m_error;
    RowView m_view;
    RowViewSql m_sql; // the view as SQL: filter, order and the conditions of keyset paging
    // A count running in the background (selectCountingLater); the rows are
    // an estimate until the newest generation asked for has arrived.
    bool m_countExact = true;
    bool m_keepsCount = false; // a new row adds one to the count rather than counting again
    quint64 m_countGeneration = 0;
    WriteConflict m_conflict;
    mutable bool m_lost = false; // the server ended the connection
    mutable QSqlError m_lostError;
    std::unique_ptr<RowCounter> m_counter; // last: goes first, while the connection is still there
};

} // namespace Tabulon
