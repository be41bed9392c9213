/*
 * Shows a table or query source as an editable grid, reading rows a page at a time and holding
 * edits until they are submitted. data() lays m_inserted and m_edits over the pages that page()
 * fetches, using key positions in m_anchors to avoid long offsets. submitAll writes the edits,
 * then the new row, through withConnection, which reconnects and tries once more after a lost
 * connection. Edits are numbered by table row, while the view has one row more from m_insertedRow
 * on. Whatever moves rows must clear m_pages and m_anchors together.
 */
#include "tablemodel.h"

#include "recordreader.h"
#include "rowcounter.h"
#include "serverconnection.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>

#include <tabulon/tabulonerror.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tabulon {

namespace {

bool isSqlite(const QSqlDatabase &db)
{
    return db.driverName().startsWith(QLatin1String("QSQLITE"));
}

const QLatin1String kReadOnly("The table has no primary key: its records cannot be changed.");

/** Equal values as the same driver reads them back; a NaN equals a NaN. */
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    // A NaN compares unequal to itself, so without this a stored NaN would look like someone
    // else's change in checkStored.
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double && std::isnan(a.toDouble())
        && std::isnan(b.toDouble()))
        return true;
    return a == b;
}

} // namespace

// A column the driver does not describe still gets a plain field of its name, so m_record keeps
// the order and count of m_fieldNames, on which record() relies. findKey has to run before m_sql
// is built, since the paging SQL takes the key columns.
TableModel::TableModel(const QSqlDatabase &db, const QString &table, const QStringList &fieldNames, QObject *parent)
    : QAbstractTableModel(parent),
      m_db(db),
      m_table(table),
      m_from(quotedIdentifier(db, table)),
      m_fieldNames(fieldNames)
{
    QSqlRecord full = db.record(table);
    if (full.isEmpty() && table.contains(u'.')) {
        // The driver's lookup splits a name at its dots: read it as it stands.
        QSqlQuery probe(db);
        if (probe.exec(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(m_from)))
            full = probe.record();
    }
    for (const QString &name : fieldNames) {
        // Names are exact: QSqlRecord's own lookup ignores case.
        QSqlField field(name);
        for (int i = 0; i < full.count(); ++i)
            if (full.fieldName(i) == name)
                field = full.field(i);
        m_record.append(field);
    }
    findKey();
    m_sql = RowViewSql(m_db, {}, m_fieldNames, {}, m_keyColumns, m_keyIsRowid);
}

// Here the source names its key itself and findKey is not run. Without key columns the model is
// read-only; a rowOrder, if given, still serves as the paging key. It is marked like a rowid, so
// that it goes into the SQL as it stands and is not quoted as a column name.
TableModel::TableModel(const QSqlDatabase &db, const Source &source, const QStringList &fieldNames, QObject *parent)
    : QAbstractTableModel(parent),
      m_db(db),
      m_from(source.from),
      m_fieldNames(fieldNames)
{
    // The fields' descriptions as the driver gives them for the columns read.
    QStringList columns;
    for (const QString &name : fieldNames)
        columns.append(q(name));
    QSqlQuery probe(m_db);
    if (!columns.isEmpty()
        && probe.exec(QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(columns.join(QLatin1String(", ")), m_from)))
        m_record = probe.record();
    else
        for (const QString &name : fieldNames)
            m_record.append(QSqlField(name));
    m_keyColumns = source.keyColumns;
    if (m_keyColumns.isEmpty()) {
        m_readOnly = true;
        if (!source.rowOrder.isEmpty()) {
            m_keyColumns = QStringList{source.rowOrder};
            m_keyIsRowid = true;
        }
    }
    m_sql = RowViewSql(m_db, {}, m_fieldNames, {}, m_keyColumns, m_keyIsRowid);
}

TableModel::~TableModel()
{
    m_counter.reset(); // cancels a count still running, through this model's connection
}

QString TableModel::q(const QString &identifier) const
{
    return quotedIdentifier(m_db, identifier);
}

// Leaves m_keyColumns empty when neither a rowid nor a primary key is found. Rows are then read by
// plain offset and found for writing by all their values. The rowid is preferred on SQLite even
// where a primary key is declared.
void TableModel::findKey()
{
    m_keyColumns.clear();
    m_keyIsRowid = false;
    if (isSqlite(m_db)) {
        // A table with a rowid is ordered and found by it, under whichever of
        // its names no column has taken.
        for (const char *alias : {"rowid", "_rowid_", "oid"}) {
            const QString name = QLatin1String(alias);
            // SQLite ignores case in names, so a column called RowID hides the alias rowid and the
            // next alias is tried.
            const bool taken = std::any_of(m_fieldNames.cbegin(), m_fieldNames.cend(),
                                           [&](const QString &f) { return f.compare(name, Qt::CaseInsensitive) == 0; });
            if (taken)
                continue;
            QSqlQuery probe(m_db);
            if (probe.exec(QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(name, m_from))) {
                m_keyColumns = QStringList{name};
                m_keyIsRowid = true;
                return;
            }
            break; // a table without rowid answers none of the names
        }
    }
    const QSqlIndex primary = m_db.primaryIndex(m_table);
    for (int i = 0; i < primary.count(); ++i)
        m_keyColumns.append(primary.fieldName(i));
}

// Returns -1 on failure, with the driver's error in *error; *timeoutMessage is filled only when
// the wait was aborted, and select() tells a timeout from other errors by its being non-empty.
qint64 TableModel::countViewedRows(QSqlError *error, QString *timeoutMessage)
{
    QSqlQuery count(m_db);
    std::vector<QVariant> binds;
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(viewedRows(binds));
    ServerWait wait(m_db, QStringLiteral("counting the rows (%1)").arg(sql));
    count.prepare(sql);
    for (const QVariant &v : binds)
        count.addBindValue(v);
    if (count.exec() && count.next())
        return count.value(0).toLongLong();
    *error = count.lastError();
    if (wait.aborted())
        *timeoutMessage = wait.timeoutMessage();
    return -1;
}

// Counts the rows and starts the model afresh: pages, pending edits and a new row are dropped,
// even when the count fails, in which case the model is left with no rows. Callers that must keep
// edits use forgetRows instead, as refresh() does.
bool TableModel::select()
{
    m_countExact = true; // a count still running in the background is of no use now
    QSqlError error;
    QString timeout;
    const qint64 counted = countViewedRows(&error, &timeout);
    const bool ok = counted >= 0;
    if (!ok) {
        if (!timeout.isEmpty())
            error = QSqlError(QString(), timeout, QSqlError::ConnectionError);
        else if (noteLost(error))
            error = QSqlError(QString(),
                              lostConnectionMessage(error, QStringLiteral("try again once the server can be reached")),
                              QSqlError::ConnectionError);
    }
    // The count stops one short of the largest int, so that rowCount() can still add the new row
    // without overflowing. resetRows clears m_error, hence the error is stored after it.
    resetRows(ok ? int(std::min<qlonglong>(counted, std::numeric_limits<int>::max() - 1)) : 0);
    m_error = error;
    return ok;
}

void TableModel::resetRows(int count)
{
    beginResetModel();
    m_pages.clear();
    m_anchors.clear();
    m_edits.clear();
    m_insertedRow = -1;
    m_inserted = {};
    m_readError = {};
    m_error = {};
    m_count = count;
    endResetModel();
}

// Shows the grid at once with an estimated number of rows and lets RowCounter find the real one. A
// negative estimate becomes 0. The where argument is used only when the counter is first made;
// later calls reuse that counter.
void TableModel::selectCountingLater(qint64 estimate, const DataSetSnapshot &where)
{
    m_keepsCount = true;
    resetRows(int(std::clamp<qint64>(estimate, 0, std::numeric_limits<int>::max() - 1)));
    m_countExact = false;
    if (!m_counter) {
        // A cancel goes over this model's own connection, on this thread.
        m_counter = std::make_unique<RowCounter>(where, m_from, [this](qint64 pid) {
            QSqlQuery cancel(m_db);
            cancel.prepare(QStringLiteral("SELECT pg_cancel_backend(?)"));
            cancel.addBindValue(pid);
            cancel.exec();
        });
        connect(m_counter.get(), &RowCounter::counted, this, &TableModel::countArrived, Qt::QueuedConnection);
    }
    // The result comes through the event queue, so this generation is stored before countArrived
    // can compare it.
    m_countGeneration = m_counter->request();
}

// Call this after a write that changes the number of rows. Once the count is exact there is
// nothing to ask for, as takeOutRow and submitPending adjust m_count themselves.
void TableModel::countAgain()
{
    // A count running now may or may not see this model's last write.
    if (!m_countExact && m_counter)
        m_countGeneration = m_counter->request();
}

// Drops a result that is no longer wanted: one of an earlier request, a failed count (negative),
// or one that comes after select() or exactRowCount() has settled the number.
void TableModel::countArrived(qint64 rows, quint64 generation)
{
    if (m_countExact || generation != m_countGeneration || rows < 0)
        return;
    correctCount(rows);
}

// Waits for the running count, and counts on this model's own connection if that gives nothing.
// When both fail the estimate is returned and m_countExact stays false, so the next call tries
// again.
int TableModel::exactRowCount()
{
    if (m_countExact)
        return m_count;
    qint64 rows = m_counter ? m_counter->wait() : -1;
    if (rows < 0) {
        // The background count failed (a lost connection): count here.
        QString timeout;
        rows = countViewedRows(&m_readError, &timeout);
        if (rows < 0)
            noteLost(m_readError);
    }
    if (rows >= 0)
        correctCount(rows);
    return m_count;
}

// Replaces the estimate by the real count while keeping pending edits and, where it can, the
// view's position: rows are announced as inserted or removed instead of resetting the model. The
// flag is set even when the estimate was right, which ends the counting.
void TableModel::correctCount(qint64 rows)
{
    m_countExact = true;
    const int exact = int(std::min<qlonglong>(rows, std::numeric_limits<int>::max() - 1));
    if (exact == m_count)
        return;
    if (m_insertedRow >= 0) {
        // A new row pending in the grid: keep it, at the end when it no longer fits.
        beginResetModel();
        m_pages.clear();
        m_anchors.clear();
        std::erase_if(m_edits, [&](const auto &edit) { return edit.first >= exact; });
        m_count = exact;
        // With 100 rows estimated, a new row at 100 and 80 really there, the new row moves to 80,
        // just past the last stored one.
        m_insertedRow = std::min(m_insertedRow, m_count);
        endResetModel();
        return;
    }
    // Rows read from the start keep their numbers, and rows read back from
    // the end stay the last ones: the difference goes in the middle.
    const bool growing = exact > m_count;
    const int difference = growing ? exact - m_count : m_count - exact;
    // From 100 to 130 rows, 30 go in at 50 and an edit of row 60 becomes one of row 90. From 100
    // to 80, rows 50 to 69 go and row 75 becomes 55. From 100 to 40 the middle leaves too little
    // room for the 60 to remove, so the clamp starts at 40.
    const int at = std::clamp(m_count / 2, 0, growing ? m_count : m_count - difference);
    std::map<int, RowEdit> moved;
    if (growing) {
        beginInsertRows({}, at, at + difference - 1);
        for (auto &[row, edit] : m_edits)
            moved.emplace(row >= at ? row + difference : row, std::move(edit));
    } else {
        beginRemoveRows({}, at, at + difference - 1);
        for (auto &[row, edit] : m_edits)
            if (row < at || row >= at + difference)
                moved.emplace(row >= at ? row - difference : row, std::move(edit));
    }
    m_edits = std::move(moved);
    m_count = exact;
    // Pages and anchors are filed by page number, which means other rows now. They must be gone
    // before the end call below, as views may read data as soon as it is sent.
    m_pages.clear();
    m_anchors.clear();
    if (growing)
        endInsertRows();
    else
        endRemoveRows();
    // Rows read from the end were placed by the estimate: read them again.
    if (m_count > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(m_count - 1, columnCount() - 1));
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_count + (m_insertedRow >= 0 ? 1 : 0);
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_fieldNames.size());
}

// Returns a page from the cache or reads it, and null when the connection is lost, the number is
// out of range or the query fails, with the reason of a failed query in m_readError. A page can
// hold fewer rows than asked for, so callers compare with p->rows. The cache owns the result: use
// the pointer before other rows are read or dropped.
const TableModel::Page *TableModel::page(int pageNo) const
{
    if (Page *cached = m_pages.object(pageNo))
        return cached;
    if (m_lost)
        return nullptr; // nothing to read from until the connection is made again
    const int start = pageNo * kPageRows;
    const int end = std::min(m_count, start + kPageRows);
    if (start < 0 || end <= start)
        return nullptr;

    // The sort's values and the key come first: they are where the neighbours start.
    QStringList columns = m_sql.anchorColumns();
    for (const QString &f : m_fieldNames)
        columns.append(q(f));
    // A table without columns still needs something to select, so that its rows come back.
    if (columns.isEmpty())
        columns.append(QStringLiteral("1"));

    // Where to read from: the database skips rows to an offset one by one, so
    // a page is read from the nearest place whose key is known (keyset
    // paging): the rows next to a page read before, else the table's start or
    // end. Scrolling thus reads each page by its key range at once.
    const bool keyed = !m_keyColumns.isEmpty();
    // With 1000 rows and pages of 100, page 7 (rows 700 to 799) is past the middle: it is read in
    // reverse order from the end, skipping 200 rows instead of 700. Without a key there is no
    // fixed order to reverse, so reading stays forwards.
    bool backwards = keyed && start > m_count / 2;
    int offset = backwards ? m_count - end : start;
    const std::vector<QVariant> *after = nullptr;  // read rows past this key, forwards
    const std::vector<QVariant> *before = nullptr; // read rows before this key, backwards
    if (keyed && !m_anchors.empty()) {
        auto next = m_anchors.upper_bound(pageNo); // the first anchored page past this one
        if (next != m_anchors.end()) {
            // Rows between this page's end and the anchored page's start. If page 8 is known and
            // page 7 wanted, this is 800 - 800 = 0: the query reads backwards from page 8's first
            // key and skips nothing.
            const int distance = next->first * kPageRows - end;
            if (distance < offset) {
                backwards = true;
                offset = distance;
                before = &next->second.first;
            }
        }
        auto prev = m_anchors.lower_bound(pageNo); // this page or the first past it
        if (prev != m_anchors.begin()) {
            --prev;
            // The same towards the start: with page 3 known, page 4 begins 400 - (3 + 1) * 100 = 0
            // rows past its last key. A tie keeps the choice made before, and taking this one must
            // unset before, as the query has one bound.
            const int distance = start - (prev->first + 1) * kPageRows;
            if (distance < offset) {
                backwards = false;
                offset = distance;
                after = &prev->second.last;
                before = nullptr;
            }
        }
    }
    std::vector<QVariant> binds;
    const std::vector<QVariant> *bound = after ? after : before;
    // The values are appended to binds in the order of their marks in the SQL. With a bound, m_sql
    // gets the direction too, so that the condition fits the order asked for below.
    const QString where = bound ? m_sql.wherePast(*bound, after != nullptr, binds) : m_sql.where(binds);
    QString order;
    if (keyed || m_sql.hasSort())
        order = m_sql.orderBy(backwards);
    const QString sql = QStringLiteral("SELECT %1 FROM %2%3%4 LIMIT %5 OFFSET %6")
                            .arg(columns.join(QLatin1String(", ")), m_from, where, order)
                            .arg(end - start)
                            .arg(offset);
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    bool ok;
    if (binds.empty()) {
        ok = query.exec(sql);
    } else {
        ok = query.prepare(sql);
        for (const QVariant &v : binds)
            query.addBindValue(v);
        ok = ok && query.exec();
    }
    if (!ok) {
        m_readError = query.lastError();
        readFailed();
        return nullptr;
    }
    const int sorts = m_sql.sortColumnCount();
    const int keys = int(m_keyColumns.size());
    const int cols = int(m_fieldNames.size());
    auto *p = new Page;
    p->keys.reserve(size_t((end - start) * keys));
    p->values.reserve(size_t((end - start) * cols));
    while (p->rows < end - start && query.next()) {
        // The result's columns lie as they were selected: sort values, then key, then fields. The
        // three loops must keep to that order.
        for (int s = 0; s < sorts; ++s)
            p->sorted.push_back(query.value(s));
        for (int k = 0; k < keys; ++k)
            p->keys.push_back(query.value(sorts + k));
        for (int c = 0; c < cols; ++c)
            p->values.push_back(normalizedValue(query.value(sorts + keys + c)));
        ++p->rows;
    }
    if (query.lastError().isValid()) {
        m_readError = query.lastError();
        readFailed();
    }
    if (backwards) {
        // Rows came last first: put them in order.
        for (int a = 0, b = p->rows - 1; a < b; ++a, --b) {
            for (int k = 0; k < keys; ++k)
                std::swap(p->keys[size_t(a * keys + k)], p->keys[size_t(b * keys + k)]);
            for (int k = 0; k < sorts; ++k)
                std::swap(p->sorted[size_t(a * sorts + k)], p->sorted[size_t(b * sorts + k)]);
            for (int c = 0; c < cols; ++c)
                std::swap(p->values[size_t(a * cols + c)], p->values[size_t(b * cols + c)]);
        }
        // Fewer rows than counted (the table shrank meanwhile): they belong at the page's end.
        const int missing = (end - start) - p->rows;
        // If 97 rows of 100 came, three empty ones go in front, so that the table's last row still
        // stands at the page's last place. Their null keys also keep the page from becoming an
        // anchor below.
        if (missing > 0) {
            p->keys.insert(p->keys.begin(), size_t(missing * keys), QVariant());
            p->sorted.insert(p->sorted.begin(), size_t(missing * sorts), QVariant());
            p->values.insert(p->values.begin(), size_t(missing * cols), QVariant());
            p->rows = end - start;
        }
    }
    // A whole page's first and last keys are where its neighbours start.
    if (keyed && p->rows == end - start && p->rows > 0 && !p->keys.front().isNull()) {
        Anchor &anchor = m_anchors[pageNo];
        anchor.first.assign(p->sorted.begin(), p->sorted.begin() + sorts);
        anchor.first.insert(anchor.first.end(), p->keys.begin(), p->keys.begin() + keys);
        anchor.last.assign(p->sorted.end() - sorts, p->sorted.end());
        anchor.last.insert(anchor.last.end(), p->keys.end() - keys, p->keys.end());
    }
    m_pages.insert(pageNo, p);
    return p;
}

QVariant TableModel::storedValue(int tableRow, int column) const
{
    const Page *p = page(tableRow / kPageRows);
    const int r = tableRow % kPageRows;
    if (!p || r >= p->rows)
        return {};
    return p->values[size_t(r * int(m_fieldNames.size()) + column)];
}

// The values that keyCondition finds the row by. An empty result means that the row could not be
// read, which setData and removeRows report as an error.
std::vector<QVariant> TableModel::keyOf(int tableRow) const
{
    std::vector<QVariant> key;
    const Page *p = page(tableRow / kPageRows);
    const int r = tableRow % kPageRows;
    if (!p || r >= p->rows)
        return key;
    if (m_keyColumns.isEmpty()) {
        // Without a key the row is found by all of its values.
        const int cols = int(m_fieldNames.size());
        key.assign(p->values.begin() + r * cols, p->values.begin() + (r + 1) * cols);
    } else {
        const int keys = int(m_keyColumns.size());
        key.assign(p->keys.begin() + r * keys, p->keys.begin() + (r + 1) * keys);
    }
    return key;
}

// The new row comes first, then a changed value of a pending edit, then what the table holds. An
// edited row takes its untouched columns from the page, so they follow the table after a refresh.
QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int row = index.row(), col = index.column();
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return {};
    if (row == m_insertedRow)
        return m_inserted.values[size_t(col)];
    const int tr = tableRow(row);
    const auto edit = m_edits.find(tr);
    if (edit != m_edits.end() && edit->second.changed[size_t(col)])
        return edit->second.values[size_t(col)];
    return storedValue(tr, col);
}

// Only stores the value; nothing reaches the database before submitAll. The first change to a row
// also records its key and the values then shown, which the write later needs to find the row and
// to notice changes made by others.
bool TableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (m_readOnly) {
        fail(kReadOnly);
        return false;
    }
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount() || index.column() >= columnCount())
        return false;
    const int row = index.row(), col = index.column();
    RowEdit *edit = nullptr;
    if (row == m_insertedRow) {
        edit = &m_inserted;
    } else {
        const int tr = tableRow(row);
        auto it = m_edits.find(tr);
        if (it == m_edits.end()) {
            RowEdit e;
            e.key = keyOf(tr);
            if (e.key.empty()) {
                fail(QStringLiteral("The record cannot be read."), m_readError);
                return false;
            }
            e.values.resize(size_t(columnCount()));
            e.changed.assign(size_t(columnCount()), 0);
            // All columns are kept, not just the one being edited: others may be changed before
            // the row is written, and checkStored compares those too.
            for (int c = 0; c < columnCount(); ++c)
                e.seen.push_back(storedValue(tr, c));
            it = m_edits.emplace(tr, std::move(e)).first;
        }
        edit = &it->second;
    }
    edit->values[size_t(col)] = value;
    edit->changed[size_t(col)] = 1;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (m_readOnly)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < columnCount() ? QVariant(m_fieldNames.at(section)) : QVariant();
    // Numbers follow the view, so rows below the new one count it as well.
    return section == m_insertedRow ? QVariant(QStringLiteral("*")) : QVariant(section + 1);
}

// One new row can be pending at a time, at any place in the view. Its columns start as unchanged,
// and writeRow leaves unchanged columns out of the INSERT, so the database fills in their
// defaults.
bool TableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count != 1 || row < 0 || row > rowCount())
        return false;
    if (m_readOnly) {
        fail(kReadOnly);
        return false;
    }
    if (m_insertedRow >= 0) {
        fail(QStringLiteral("The new record must be written first."));
        return false;
    }
    beginInsertRows({}, row, row);
    m_insertedRow = row;
    m_inserted = {};
    m_inserted.values.resize(size_t(columnCount()));
    m_inserted.changed.assign(size_t(columnCount()), 0);
    // Edits of rows below keep their table rows; only the view's numbering moves.
    endInsertRows();
    return true;
}

// Deletes from the table at once, unlike edits, which wait for submitAll; a pending new row is
// merely dropped. Going from the last row to the first keeps the numbers of the rows still to be
// deleted valid.
bool TableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row + count > rowCount())
        return false;
    if (m_readOnly) {
        fail(kReadOnly);
        return false;
    }
    for (int r = row + count - 1; r >= row; --r) {
        if (r == m_insertedRow) {
            beginRemoveRows({}, r, r);
            m_insertedRow = -1;
            m_inserted = {};
            endRemoveRows();
            continue;
        }
        const int tr = tableRow(r);
        const auto edit = m_edits.find(tr);
        // A copy, taken before the write: reconnecting clears the pages, and the second try still
        // needs the key. For an edited row it is the key noted at the first change.
        const std::vector<QVariant> key = edit != m_edits.end() ? edit->second.key : keyOf(tr);
        if (key.empty()) {
            fail(QStringLiteral("The record cannot be read."), m_readError);
            return false;
        }
        const bool deleted = withConnection([&] {
            std::vector<QVariant> binds;
            const QString where = keyCondition(binds, key, key);
            QSqlQuery query(m_db);
            query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_from, where));
            for (const QVariant &v : binds)
                query.addBindValue(v);
            if (!query.exec()) {
                if (noteLost(query.lastError()))
                    fail(lostConnectionText());
                else
                    fail(QStringLiteral("The record cannot be deleted."), query.lastError());
                return false;
            }
            if (query.numRowsAffected() == 0) {
                fail(QStringLiteral("The record cannot be deleted: it is no longer in the table."));
                return false;
            }
            return true;
        });
        if (!deleted)
            return false;
        // Takes the row out of the model only after the database has confirmed the deletion.
        takeOutRow(r, tr);
        countAgain();
    }
    return true;
}

// Builds the WHERE condition for one row and appends its values to binds, behind those already
// there. Without a key each column is compared by an operator that treats two NULLs as equal; with
// a plain = a row holding a NULL would never be found. A rowid goes in unquoted, as the key SQL
// was given.
QString TableModel::keyCondition(std::vector<QVariant> &binds, const std::vector<QVariant> &key,
                                 const std::vector<QVariant> &) const
{
    QStringList parts;
    if (m_keyColumns.isEmpty()) {
        const QString same = isSqlite(m_db) ? QStringLiteral(" IS ?") : QStringLiteral(" IS NOT DISTINCT FROM ?");
        for (int c = 0; c < int(m_fieldNames.size()) && c < int(key.size()); ++c) {
            parts.append(q(m_fieldNames.at(c)) + same);
            binds.push_back(key[size_t(c)]);
        }
    } else {
        for (int k = 0; k < int(m_keyColumns.size()) && k < int(key.size()); ++k) {
            parts.append((m_keyIsRowid ? m_keyColumns.at(k) : q(m_keyColumns.at(k))) + QStringLiteral(" = ?"));
            binds.push_back(key[size_t(k)]);
        }
    }
    return parts.join(QLatin1String(" AND "));
}

// Writes one row with just its changed columns, so another user's changes to the other columns
// survive. True means that the table holds the values, also when there was nothing to write or
// checkStored found them there already; on false m_error has the reason. An insert is not checked
// and needs no table row.
bool TableModel::writeRow(RowEdit &edit, bool insert, int tableRow)
{
    QStringList names;
    std::vector<QVariant> binds;
    for (int c = 0; c < columnCount(); ++c) {
        if (!edit.changed[size_t(c)])
            continue;
        names.append(q(m_fieldNames.at(c)));
        binds.push_back(edit.values[size_t(c)]);
    }
    QString sql;
    if (insert) {
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_from);
        } else {
            QStringList marks;
            for (qsizetype i = 0; i < names.size(); ++i)
                marks.append(QStringLiteral("?"));
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(m_from, names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        }
    } else {
        if (names.isEmpty())
            return true;
        QStringList sets;
        for (const QString &n : names)
            sets.append(n + QStringLiteral(" = ?"));
        // The new values are in binds already and keyCondition adds the key after them, matching
        // the question marks of SET and then WHERE.
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(m_from, sets.join(QLatin1String(", ")), keyCondition(binds, edit.key, edit.key));
    }
    const auto failed = [this](const QSqlError &error) {
        if (noteLost(error))
            fail(lostConnectionText());
        else
            fail(QStringLiteral("The record cannot be written."), error);
        return false;
    };
    // A row found by its key is written only as the user saw it: the check
    // and the write are one transaction, the row locked in between. (A row
    // without a key is found by all the values seen: the write is conditional
    // as it stands.)
    const bool checked = !insert && !m_keyColumns.isEmpty() && !edit.seen.empty();
    QSqlQuery transaction(m_db);
    if (checked) {
        // SQLite has no SELECT ... FOR UPDATE, so IMMEDIATE takes the write lock before the check;
        // elsewhere checkStored locks the row itself.
        if (!transaction.exec(QLatin1String(isSqlite(m_db) ? "BEGIN IMMEDIATE" : "BEGIN")))
            return failed(transaction.lastError());
        const Check check = checkStored(edit, tableRow);
        if (check != Check::Unchanged) {
            transaction.exec(QStringLiteral("ROLLBACK"));
            // Values already stored count as written. This also settles a COMMIT whose answer was
            // lost with the connection: the second try finds the typed values in place and does
            // not report a conflict.
            return check == Check::AlreadyWritten;
        }
    }
    QSqlQuery query(m_db);
    bool ok = query.prepare(sql);
    for (const QVariant &v : binds)
        query.addBindValue(v);
    ok = ok && query.exec();
    if (ok && !insert && query.numRowsAffected() == 0) {
        if (checked)
            transaction.exec(QStringLiteral("ROLLBACK"));
        fail(QStringLiteral("The record cannot be written: it is no longer in the table."));
        return false;
    }
    if (!ok) {
        const QSqlError error = query.lastError();
        // The transaction must be ended on failure too, or the next BEGIN on this connection would
        // fail. The error is copied first.
        if (checked)
            transaction.exec(QStringLiteral("ROLLBACK"));
        return failed(error);
    }
    // SQLite refuses to commit while a writing statement is still open.
    query.finish();
    // COMMIT itself can fail, for instance on a deferred constraint, and may leave the transaction
    // open: hence the rollback.
    if (checked && !transaction.exec(QStringLiteral("COMMIT"))) {
        const QSqlError error = transaction.lastError();
        transaction.exec(QStringLiteral("ROLLBACK"));
        return failed(error);
    }
    return true;
}

// Reads the row again inside the transaction writeRow has begun and compares the changed columns
// with what the user saw. Failed and Conflict set m_error; a conflict also fills m_conflict for
// the user's decision. Values go through normalizedValue as in page(), so that both sides of the
// comparison have the same form.
TableModel::Check TableModel::checkStored(const RowEdit &edit, int tableRow)
{
    QStringList columns;
    for (const QString &name : m_fieldNames)
        columns.append(q(name));
    std::vector<QVariant> binds;
    QSqlQuery now(m_db);
    now.setForwardOnly(true);
    bool ok = now.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
                              .arg(columns.isEmpty() ? QStringLiteral("1") : columns.join(QLatin1String(", ")), m_from,
                                   keyCondition(binds, edit.key, edit.key),
                                   QLatin1String(isSqlite(m_db) ? "" : " FOR UPDATE")));
    for (const QVariant &v : binds)
        now.addBindValue(v);
    if (!ok || !now.exec()) {
        if (noteLost(now.lastError()))
            fail(lostConnectionText());
        else
            fail(QStringLiteral("The record cannot be written."), now.lastError());
        return Check::Failed;
    }
    if (!now.next()) {
        fail(QStringLiteral("The record cannot be written: it is no longer in the table."));
        return Check::Failed;
    }
    const int cols = columnCount();
    std::vector<QVariant> stored;
    for (int c = 0; c < cols; ++c)
        stored.push_back(normalizedValue(now.value(c)));
    now.finish();
    bool theirs = false, mine = true;
    for (int c = 0; c < cols; ++c) {
        if (!edit.changed[size_t(c)])
            continue;
        // Say the user saw 10. If 10 is still stored, the row is unchanged. If 12 is stored and 12
        // was typed, it is already written; if 15 was typed, it is a conflict. With several
        // changed columns, one that differs from both is enough for a conflict.
        if (!sameValue(stored[size_t(c)], edit.seen[size_t(c)]))
            theirs = true;
        if (!sameValue(stored[size_t(c)], edit.values[size_t(c)]))
            mine = false;
    }
    if (!theirs)
        return Check::Unchanged;
    if (mine)
        return Check::AlreadyWritten; // the table holds what was typed already
    // Someone else changed a value the user changed too: the user decides.
    // The row shows what the table holds now, the edits on top.
    const int row = m_insertedRow >= 0 && tableRow >= m_insertedRow ? tableRow + 1 : tableRow;
    if (tableRow >= 0) {
        if (Page *p = m_pages.object(tableRow / kPageRows); p && tableRow % kPageRows < p->rows)
            std::copy(stored.begin(), stored.end(), p->values.begin() + (tableRow % kPageRows) * cols);
        emit dataChanged(index(row, 0), index(row, std::max(0, cols - 1)));
    }
    m_conflict.row = row;
    m_conflict.seen = edit.seen;
    m_conflict.stored = stored;
    m_conflict.mine = edit.values;
    m_conflict.changed = edit.changed;
    fail(QStringLiteral("The record was changed by someone else while you edited it: your changes were not "
                        "written."));
    return Check::Conflict;
}

// Keeps the user's values: what the table holds now becomes what was seen, so the next submitAll
// passes the check unless the row has changed yet again. Call it before submitAll, which clears
// the conflict.
void TableModel::acceptConflict()
{
    if (m_conflict.row < 0)
        return;
    const auto it = m_edits.find(tableRow(m_conflict.row));
    if (it != m_edits.end())
        it->second.seen = m_conflict.stored;
    m_conflict = {};
}

// Gives up the user's changes to the row, so that it shows the table's values.
void TableModel::dropConflict()
{
    if (m_conflict.row < 0)
        return;
    const int row = m_conflict.row;
    m_conflict = {};
    revertRow(row);
}

// Runs write, and runs it a second time if it failed because the connection was lost, which it
// must report through noteLost. Other failures are not repeated. Since write may run twice, it has
// to work out its state anew each time; submitPending does so by going on with the edits still
// left.
template<class Write>
bool TableModel::withConnection(Write write)
{
    if (m_lost && !reconnect())
        return false;
    if (write())
        return true;
    if (!m_lost)
        return false;
    // The server ended the connection (a restart, an administrator): once more on a new one.
    return reconnect() && write();
}

// Takes the first edit each time instead of iterating, because rowWritten can renumber m_edits. An
// edit leaves the map as soon as it is written, so after a failure the failed one and those behind
// it are still pending. The new row comes last, since reading the table again drops the edits.
bool TableModel::submitPending()
{
    while (!m_edits.empty()) {
        auto it = m_edits.begin();
        const int tr = it->first;
        if (!writeRow(it->second, false, tr))
            return false;
        // Moved out before the erase, as rowWritten still needs its key and values.
        const RowEdit written = std::move(it->second);
        m_edits.erase(it);
        m_pages.remove(tr / kPageRows);
        m_anchors.clear(); // a written key may have moved its row
        const int row = m_insertedRow >= 0 && tr >= m_insertedRow ? tr + 1 : tr;
        emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
        if (!m_view.isEmpty())
            rowWritten(tr, written);
    }
    if (m_insertedRow >= 0) {
        if (!writeRow(m_inserted, true))
            return false;
        // The new row takes its place in key order: read the table again.
        if (!m_keepsCount || !m_view.isEmpty())
            return select();
        // Without a sort or filter the large table is not counted here: it has one row more, and
        // resetRows drops the new row, now a stored one.
        resetRows(m_count + 1);
        countAgain();
    }
    return true;
}

bool TableModel::submitAll()
{
    m_error = {};
    m_conflict = {};
    return withConnection([this] { return submitPending(); });
}

// Returns true, and marks the connection as lost, only for errors that mean so. From then on
// page() does not query, until reconnect() clears the mark.
bool TableModel::noteLost(const QSqlError &error) const
{
    if (!serverConnectionLost(m_db, error))
        return false;
    m_lost = true;
    m_lostError = error;
    return true;
}

void TableModel::readFailed() const
{
    // Looked up before noteLost sets the flag, so that one loss is announced once however many
    // reads fail.
    const bool first = !m_lost;
    if (!noteLost(m_readError) || !first)
        return;
    // A failed write says why itself; a read runs while the grid paints: told on the event queue.
    auto *self = const_cast<TableModel *>(this);
    QMetaObject::invokeMethod(
        self, [self] { emit self->connectionLost(); }, Qt::QueuedConnection);
}

QString TableModel::lostConnectionText() const
{
    return lostConnectionMessage(m_lostError, QStringLiteral("changes not yet written are kept: press F5 (Refresh) "
                                                             "to connect again and read the rows once the server "
                                                             "can be reached"));
}

// Has the rows read again without touching pending edits, the new row or the count, unlike
// resetRows.
void TableModel::forgetRows()
{
    m_pages.clear();
    m_anchors.clear();
    m_readError = {};
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, 0, std::max(0, rowCount() - 1));
}

// Opens m_db anew and drops what was read over the old connection; pending edits stay. On failure
// m_lost remains set and m_error holds both the loss and the reason why connecting failed.
bool TableModel::reconnect()
{
    m_db.close();
    if (!m_db.open()) {
        const QString reason = m_db.lastError().databaseText().trimmed();
        m_lost = true;
        m_error = QSqlError(QString(),
                            lostConnectionMessage(m_lostError,
                                                  QStringLiteral("connecting again failed (%1): changes not yet "
                                                                 "written are kept, press F5 (Refresh) to try again")
                                                      .arg(reason.isEmpty() ? m_db.lastError().text() : reason)),
                            QSqlError::ConnectionError);
        return false;
    }
    m_lost = false;
    m_lostError = {};
    forgetRows();
    return true;
}

// Reads the table again, first connecting anew if needed. With changes pending only the pages are
// dropped, and the count stays as it was, because select() would throw the changes away.
bool TableModel::refresh()
{
    m_error = {};
    if (m_lost && !reconnect())
        return false;
    if (!isDirty()) {
        // The empty snapshot is not used: selectCountingLater needs one only to make the counter,
        // which exists here. The current count serves as the estimate.
        if (m_keepsCount && m_counter) {
            // A large table: its rows as they stand, counted again in the background.
            selectCountingLater(m_count, DataSetSnapshot());
            return true;
        }
        return select();
    }
    forgetRows();
    return true;
}

void TableModel::revertRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    if (row == m_insertedRow) {
        beginRemoveRows({}, row, row);
        m_insertedRow = -1;
        m_inserted = {};
        endRemoveRows();
        return;
    }
    if (m_edits.erase(tableRow(row)) > 0)
        emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
}

void TableModel::revertAll()
{
    // With the new row gone first, view rows and table rows have the same numbers for the edits
    // reverted below.
    if (m_insertedRow >= 0)
        revertRow(m_insertedRow);
    while (!m_edits.empty()) {
        const int tr = m_edits.begin()->first;
        m_edits.erase(m_edits.begin());
        const int row = m_insertedRow >= 0 && tr >= m_insertedRow ? tr + 1 : tr;
        emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    }
}

bool TableModel::isDirty(const QModelIndex &index) const
{
    if (!index.isValid() || index.column() >= columnCount())
        return false;
    if (index.row() == m_insertedRow)
        return true;
    const auto it = m_edits.find(tableRow(index.row()));
    return it != m_edits.end() && it->second.changed[size_t(index.column())];
}

// Values as the grid shows them, with pending edits, in the fields' descriptions from m_record.
QSqlRecord TableModel::record(int row) const
{
    QSqlRecord rec = m_record;
    for (int c = 0; c < columnCount(); ++c)
        rec.setValue(c, data(index(row, c), Qt::EditRole));
    return rec;
}

// Rows held in memory, not rows in the table. It looks at cached pages only and reads none; an
// edited row in a cached page counts twice.
int TableModel::cachedRowCount() const
{
    int rows = int(m_edits.size()) + (m_insertedRow >= 0 ? 1 : 0);
    for (int key : m_pages.keys())
        if (const Page *p = m_pages.object(key))
            rows += p->rows;
    return rows;
}

// The database's own error is preferred; text is used only when there is no cause or the cause
// says nothing.
void TableModel::fail(const QString &text, const QSqlError &cause)
{
    if (cause.isValid() && !cause.databaseText().isEmpty())
        m_error = cause;
    else if (cause.isValid() && !cause.text().trimmed().isEmpty())
        m_error = cause;
    else
        m_error = QSqlError(QString(), text, QSqlError::StatementError);
}

// Removes a stored row from the model, given by its view row and its table row; the new row is not
// taken out here. Its edit is dropped and later ones move up: without table row 5, an edit of row
// 8 becomes one of row 7.
void TableModel::takeOutRow(int row, int tableRow)
{
    beginRemoveRows({}, row, row);
    std::map<int, RowEdit> moved;
    for (auto &[at, e] : m_edits)
        if (at != tableRow)
            moved.emplace(at > tableRow ? at - 1 : at, std::move(e));
    m_edits = std::move(moved);
    if (m_insertedRow > row)
        --m_insertedRow;
    --m_count;
    m_pages.clear();
    m_anchors.clear();
    endRemoveRows();
}

QString TableModel::viewedRows(std::vector<QVariant> &binds) const
{
    return m_from + m_sql.where(binds);
}

// Changes the sort and filter, and drops pending edits. A new filter needs a new count; if that
// fails, the former view is put back and read again, and Error is thrown. The probes for NULLs
// cover the whole table, not just the filtered rows.
void TableModel::setRowView(const RowView &view, const std::vector<FieldType> &fieldTypes)
{
    RowViewSql sql(m_db, view, m_fieldNames, fieldTypes, m_keyColumns, m_keyIsRowid);
    // A sort column without NULLs keeps the conditions past a row plain ranges, which an index serves.
    for (int i = 0; i < sql.sortColumnCount(); ++i) {
        QSqlQuery probe(m_db);
        if (probe.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NULL LIMIT 1").arg(m_from, sql.sortColumnSql(i))))
            sql.setNullFree(i, !probe.next());
    }
    const bool sameRows = view.filter == m_view.filter;
    RowView oldView = std::exchange(m_view, view);
    RowViewSql oldSql = std::exchange(m_sql, std::move(sql));
    if (sameRows) {
        // The same rows in another order: the count stands (or is still coming).
        resetRows(m_count);
        return;
    }
    if (!select()) {
        // Saved first, because the select() for the former view overwrites m_error.
        const QString message = m_error.text();
        m_view = std::move(oldView);
        m_sql = std::move(oldSql);
        select();
        throw Error(message);
    }
}

// Brings the sorted and filtered view in line with a row just written. submitPending has by then
// taken the edit out of m_edits and dropped the anchors, so the row can be removed or read again
// at another place.
void TableModel::rowWritten(int tableRow, const RowEdit &edit)
{
    bool moved = false;
    for (int i = 0; i < int(m_view.sort.size()); ++i) {
        const int c = int(m_fieldNames.indexOf(m_view.sort[size_t(i)].field));
        if (c < 0 || !edit.changed[size_t(c)])
            continue;
        moved = true;
        // A NULL now stands in a sort column, so conditions that count on there being none would
        // miss the row.
        if (edit.values[size_t(c)].isNull())
            m_sql.setNullFree(i, false);
    }
    const int row = m_insertedRow >= 0 && tableRow >= m_insertedRow ? tableRow + 1 : tableRow;
    if (m_sql.hasFilter() && !m_keyColumns.isEmpty()) {
        // The row as written, found by its key (a written key column by its new value).
        std::vector<QVariant> key = edit.key;
        // If a key column itself was edited, say from 5 to 7, the row must be looked up as 7: the
        // old key would find nothing, and the row would seem to have left the filter.
        for (int k = 0; !m_keyIsRowid && k < int(m_keyColumns.size()) && k < int(key.size()); ++k) {
            const int c = int(m_fieldNames.indexOf(m_keyColumns.at(k)));
            if (c >= 0 && edit.changed[size_t(c)])
                key[size_t(k)] = edit.values[size_t(c)];
        }
        std::vector<QVariant> binds;
        const QString found = keyCondition(binds, key, key);
        const QString filter = m_sql.filter(binds);
        QSqlQuery still(m_db);
        still.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 AND %3").arg(m_from, found, filter));
        for (const QVariant &v : binds)
            still.addBindValue(v);
        // If the query fails the row stays in view: it goes only when the database says that it no
        // longer matches.
        if (still.exec() && still.next() && still.value(0).toLongLong() == 0) {
            // Written as edited, and out of the filter: the row goes.
            takeOutRow(row, tableRow);
            return;
        }
    }
    if (moved) {
        // Sorted elsewhere: the rows are read again in their new order.
        m_pages.clear();
        m_anchors.clear();
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, std::max(0, columnCount() - 1)));
    }
}

} // namespace Tabulon
