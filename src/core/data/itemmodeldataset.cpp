/*
 * Offers chosen columns of a Qt item model as a data set and copies their rows into a RowStore
 * that report productions read. Opening derives names and types from the headers and first cells;
 * snapshot then hands out the shared store, with a first slice read at once and the rest by a
 * zero-interval timer or by fillNow. A change in the model drops the store, and one still filling
 * fails with a message. currentStore sets the row count, row order and next row that fillRows
 * relies on, so it must run first.
 */
#include "itemmodeldataset.h"

#include "rowstore.h"
#include <tabulon/tabulonerror.h>

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace Tabulon {

namespace {

// The edit role comes first because it usually holds the typed value, where the display role may
// hold formatted text that would make a number column look like text.
QVariant cellValue(const QAbstractItemModel *model, int row, int column)
{
    const QModelIndex index = model->index(row, column);
    QVariant value = model->data(index, Qt::EditRole);
    if (!value.isValid())
        value = model->data(index, Qt::DisplayRole);
    return value;
}

// Bool is left out, so that fieldTypeOf can count it apart.
bool isIntegerType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

bool isFloatType(int id)
{
    return id == QMetaType::Double || id == QMetaType::Float;
}

/** How a column of this field type keeps its values in a row store. */
RowStore::Column::Kind storedKind(FieldType type)
{
    switch (type) {
    case FieldType::Integer: return RowStore::Column::Integers;
    case FieldType::Float: return RowStore::Column::Doubles;
    case FieldType::String: return RowStore::Column::Texts;
    default: return RowStore::Column::Variants;
    }
}

/** Stored values compared for a report's sort (negative, zero, positive): empty ones first, then by value. */
int storedCompare(const QVariant &a, const QVariant &b)
{
    // Exactly one side is empty here, and the empty one sorts first; two empty values are equal.
    if (a.isValid() != b.isValid())
        return a.isValid() ? 1 : -1;
    if (!a.isValid())
        return 0;
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return QString::localeAwareCompare(a.toString(), b.toString());
    const QPartialOrdering order = QVariant::compare(a, b);
    // Values with no order between them, such as a number and a text, are compared by their text
    // instead of counting as equal.
    if (order == QPartialOrdering::Unordered)
        return a.toString().compare(b.toString());
    return order == QPartialOrdering::Less ? -1 : order == QPartialOrdering::Greater ? 1 : 0;
}

} // namespace

// A null model is accepted: nothing is connected, and doOpen throws when the data set is opened.
ItemModelDataSet::ItemModelDataSet(QAbstractItemModel *model, const QList<int> &modelColumns, QObject *parent)
    : DataSet(parent),
      m_model(model),
      m_modelColumns(modelColumns)
{
    setObjectName(QStringLiteral("ItemModel"));
    m_timer = new QTimer(this);
    // With interval 0 the timer fires whenever the event loop has handled its pending events, so
    // filling goes on between them. It is started only by currentStore.
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &ItemModelDataSet::fillSlice);
    if (!model)
        return;
    // Any change to what the rows hold or where they stand ends the filling.
    const auto changed = [this] { modelChanged(); };
    // With this object as the context, Qt drops the connections when the data set is destroyed.
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(model, &QAbstractItemModel::columnsInserted, this, changed);
    connect(model, &QAbstractItemModel::columnsRemoved, this, changed);
    connect(model, &QAbstractItemModel::columnsMoved, this, changed);
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    // Works for a dying model too, since modelChanged touches only the timer and the store and
    // asks the model nothing.
    connect(model, &QObject::destroyed, this, changed);
}

ItemModelDataSet::~ItemModelDataSet()
{
    // A production still reading a store being filled ends with the message,
    // instead of waiting for rows that no longer come.
    if (m_store)
        m_store->fail(modelChangedMessage());
}

QString ItemModelDataSet::modelChangedMessage()
{
    return QStringLiteral("The table changed while the report was being made: make the report again.");
}

// Judges a column by its first rows, at most rowsToLook of them, and names a type only when all
// cells with a value agree. Integers mixed with doubles make Float; integers mixed with dates make
// String, as does a column without any telling cell.
FieldType ItemModelDataSet::fieldTypeOf(const QAbstractItemModel *model, int column, int rowsToLook)
{
    if (!model)
        return FieldType::String;
    // A negative row count makes the loop run zero times, which ends in String.
    const int rows = std::min(model->rowCount(), rowsToLook);
    int integers = 0, floats = 0, bools = 0, dates = 0, times = 0, dateTimes = 0, others = 0;
    for (int r = 0; r < rows; ++r) {
        const QVariant v = cellValue(model, r, column);
        if (!v.isValid() || v.isNull())
            continue;
        const int id = v.typeId();
        if (isIntegerType(id))
            ++integers;
        else if (isFloatType(id))
            ++floats;
        else if (id == QMetaType::Bool)
            ++bools;
        else if (id == QMetaType::QDate)
            ++dates;
        else if (id == QMetaType::QTime)
            ++times;
        else if (id == QMetaType::QDateTime)
            ++dateTimes;
        else if (id == QMetaType::QString && v.toString().isEmpty())
            continue; // an empty cell says nothing of the column
        else
            ++others;
    }
    const int seen = integers + floats + bools + dates + times + dateTimes + others;
    if (seen == 0 || others > 0)
        return FieldType::String;
    // Must precede the Float test, which an all-integer column would also pass.
    if (integers == seen)
        return FieldType::Integer;
    if (integers + floats == seen)
        return FieldType::Float;
    if (bools == seen)
        return FieldType::Boolean;
    if (dates == seen)
        return FieldType::Date;
    if (times == seen)
        return FieldType::Time;
    if (dateTimes == seen)
        return FieldType::DateTime;
    return FieldType::String;
}

// Brings a cell to the form its column stores. A value that does not convert is kept as it came,
// so "abc" in an Integer column stays a text, and empty cells become an invalid QVariant.
QVariant ItemModelDataSet::storedValue(FieldType type, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (type) {
    case FieldType::Integer: {
        if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
            return QVariant();
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        return ok ? QVariant(n) : value;
    }
    case FieldType::Float: {
        if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
            return QVariant();
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? QVariant(d) : value;
    }
    case FieldType::String: {
        QString text = value.toString();
        // Empty text is stored as no value, so storedCompare treats it like a missing cell.
        return text.isEmpty() ? QVariant() : QVariant(std::move(text));
    }
    default: return value;
    }
}

void ItemModelDataSet::doOpen()
{
    if (!m_model)
        throw Error(QStringLiteral("%1: The model is gone").arg(objectName()));
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    std::vector<std::unique_ptr<Field>> fields;
    QStringList used;
    // m_types runs parallel to m_modelColumns: both are indexed by the field's position, not by
    // the model's column number. It is cleared so that opening again does not append to old types.
    m_types.clear();
    for (int i = 0; i < m_modelColumns.size(); ++i) {
        const int column = m_modelColumns.at(i);
        const QString header = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        QString name = header.trimmed();
        // Only a header that is a plain identifier and not yet used, whatever its case, becomes
        // the name. "Unit price" over model column 2 gives "Field3"; the header itself stays as
        // the label.
        if (!plainName.match(name).hasMatch() || used.contains(name, Qt::CaseInsensitive))
            name = QStringLiteral("Field%1").arg(column + 1);
        // The substitute may be taken as well: if an earlier header reads "Field3", model column 2
        // becomes "Field3_2".
        for (int n = 2; used.contains(name, Qt::CaseInsensitive); ++n)
            name = QStringLiteral("Field%1_%2").arg(column + 1).arg(n);
        used.append(name);
        const FieldType type = fieldTypeOf(m_model, column);
        m_types.push_back(type);
        auto field = std::make_unique<Field>(name, type, i);
        field->setDisplayLabel(header);
        fields.push_back(std::move(field));
    }
    setFields(std::move(fields));
}

void ItemModelDataSet::doClose()
{
    // Closing counts as a change: the store is dropped, and the next opening reads the model anew.
    modelChanged();
}

int ItemModelDataSet::recordCount() const
{
    // A model that gives a negative count has no rows to show; its reading says why.
    return active() && m_model ? std::max(0, m_model->rowCount()) : 0;
}

QString ItemModelDataSet::modelFailedMessage(const QString &why)
{
    return QStringLiteral("The table's model failed while its rows were read: %1").arg(why);
}

// Needs a store in m_store and a caught exception, which is thrown again here only to sort it by
// type. An Error passes with its own message; others are wrapped in modelFailedMessage.
void ItemModelDataSet::failStore(std::exception_ptr error) const
{
    QString why;
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        why = e.message();
    } catch (const std::exception &e) {
        why = modelFailedMessage(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        why = modelFailedMessage(QStringLiteral("an unknown error"));
    }
    m_timer->stop();
    // Kept, failed, until the next snapshot: its readers end with the message.
    m_store->fail(why);
}

void ItemModelDataSet::setReportSort(const std::vector<SortColumn> &sort)
{
    // Setting the same sort again keeps the store, and with it the rows already read.
    if (sort == m_reportSort)
        return;
    m_reportSort = sort;
    // Productions holding a complete store keep it; one still filling ends.
    modelChanged();
}

std::shared_ptr<RowStore> ItemModelDataSet::currentStore() const
{
    // A store that failed is not handed out again: the next production asks the model anew.
    if (m_store && m_store->hasEnded() && !m_store->isComplete())
        m_store.reset();
    if (!m_store) {
        // The store exists before the model is asked anything, so that failStore has one to fail.
        // A caller may therefore receive a store that has already failed and learns the reason
        // from it.
        m_store = std::make_shared<RowStore>(int(m_modelColumns.size()));
        m_nextRow = 0;
        // The model is the host's code: whatever it throws ends the store, never the caller.
        try {
            m_storeRows = m_model->rowCount();
            // Caught at the end of this block like an exception from the model, so the caller gets
            // a failed store instead of a throw.
            if (m_storeRows < 0)
                throw Error(
                    modelFailedMessage(QStringLiteral("it gives a negative number of rows (%1).").arg(m_storeRows)));
            // An empty order stands for the model's own order; fillRows reads it that way.
            m_rowOrder.clear();
            // Every row's values of the sort's fields, then the rows in their order (stable:
            // equal ones as the model has them).
            struct Key
            {
                std::vector<QVariant> values;
                bool descending;
            };
            std::vector<Key> keys;
            for (const SortColumn &column : m_reportSort) {
                const Field *field = findField(column.field);
                // A sort field the data set does not have is skipped, and the remaining ones still
                // apply.
                if (!field)
                    continue;
                const int i = field->index();
                Key key{{}, column.descending};
                key.values.reserve(size_t(m_storeRows));
                // Sorting needs the column's values from all rows, so these are read here in full,
                // before the first slice and outside its time budget.
                for (int row = 0; row < m_storeRows; ++row)
                    key.values.push_back(
                        storedValue(m_types.at(size_t(i)), cellValue(m_model, row, m_modelColumns.at(i))));
                keys.push_back(std::move(key));
            }
            if (!keys.empty()) {
                m_rowOrder.resize(size_t(m_storeRows));
                // Only row numbers are sorted. Values 30, 10, 20 in ascending order give 1, 2, 0:
                // the store's first row comes from model row 1.
                std::iota(m_rowOrder.begin(), m_rowOrder.end(), 0);
                std::stable_sort(m_rowOrder.begin(), m_rowOrder.end(), [&](int a, int b) {
                    // The first key that differs decides. Descending turns the comparison round,
                    // which puts empty values last; rows equal in all keys return false both ways
                    // and so keep the model's order.
                    for (const Key &key : keys)
                        if (const int c = storedCompare(key.values[size_t(a)], key.values[size_t(b)]))
                            return key.descending ? c > 0 : c < 0;
                    return false;
                });
            }
            if (m_storeRows == 0) {
                // Without rows fillRows is never called, so the store has to be ended here or its
                // readers would wait.
                m_store->finish();
            } else {
                // The rows of the first pages are taken at once: page 1 does not
                // wait for the event loop's next turn, which the window that
                // shows it may hold up.
                auto *self = const_cast<ItemModelDataSet *>(this);
                // Milliseconds to nanoseconds, widened to 64 bits before multiplying so the
                // product does not overflow an int. The timer starts only when rows are left.
                if (self->fillRows(qint64(m_sliceMs) * 1000000))
                    m_timer->start();
            }
        } catch (...) {
            failStore(std::current_exception());
        }
    }
    return m_store;
}

// Gives an empty snapshot without a store when the data set is closed or the model gone. Snapshots
// taken while the store stands share it, so the model is read once for them.
DataSetSnapshot ItemModelDataSet::snapshot() const
{
    DataSetSnapshot s;
    if (!active() || !m_model)
        return s;
    s.tableName = objectName().isEmpty() ? QStringLiteral("model") : objectName();
    for (const auto &f : fields()) {
        s.fieldNames.append(f->fieldName());
        s.fieldTypes.push_back(f->dataType());
    }
    s.rows = currentStore();
    return s;
}

bool ItemModelDataSet::fillNow(QString *error)
{
    if (!active() || !m_model) {
        if (error)
            *error = modelChangedMessage();
        return false;
    }
    // This pointer keeps the store alive if fillRows finds the model gone and modelChanged resets
    // m_store; the two then differ and the loop ends.
    const std::shared_ptr<RowStore> store = currentStore();
    try {
        // A negative budget means no time limit, so each call stops only at the chunk's row limit
        // or the last row.
        while (m_store == store && !store->hasEnded())
            fillRows(-1);
    } catch (...) {
        if (m_store == store)
            failStore(std::current_exception());
    }
    if (store->isComplete())
        return true;
    if (error)
        *error = store->errorString().isEmpty() ? modelChangedMessage() : store->errorString();
    return false;
}

void ItemModelDataSet::fillSlice()
{
    // Runs from the event loop, maybe a host's: nothing the model throws may leave it.
    try {
        // The order of the tests keeps fillRows from running without a store or on an ended one.
        // The latter happens after fillNow has finished a store whose timer was still running.
        if (!m_store || m_store->hasEnded() || !fillRows(qint64(m_sliceMs) * 1000000))
            m_timer->stop();
    } catch (...) {
        if (m_store)
            failStore(std::current_exception());
        m_timer->stop();
    }
}

// Reads the next chunk into m_store and returns true while rows are left, which tells the callers
// to keep the timer going. The store must exist and not have ended.
bool ItemModelDataSet::fillRows(qint64 budgetNs)
{
    if (!m_model) {
        modelChanged();
        return false;
    }
    const int columns = int(m_modelColumns.size());
    auto chunk = std::make_shared<RowStore::Chunk>();
    QElapsedTimer clock;
    clock.start();
    int row = m_nextRow;
    // At most this many rows a chunk, so a reader gets rows often; the clock
    // is read every few rows.
    const int maxRows = m_nextRow == 0 ? 1024 : 8192;
    chunk->columns.reserve(size_t(columns));
    for (int i = 0; i < columns; ++i) {
        chunk->columns.emplace_back(storedKind(m_types[size_t(i)]));
        chunk->columns.back().reserve(std::min(maxRows, m_storeRows - row));
    }
    while (row < m_storeRows && row - m_nextRow < maxRows) {
        const int modelRow = m_rowOrder.empty() ? row : m_rowOrder[size_t(row)];
        for (int i = 0; i < columns; ++i)
            chunk->columns[size_t(i)].append(
                storedValue(m_types[size_t(i)], cellValue(m_model, modelRow, m_modelColumns.at(i))));
        ++row;
        // The clock is read when the row number is a multiple of 16, after at least one row, so
        // even a tiny budget moves the filling forward.
        if (budgetNs >= 0 && (row & 15) == 0 && clock.nsecsElapsed() > budgetNs)
            break;
    }
    for (RowStore::Column &column : chunk->columns)
        column.pack();
    // A chunk may end early on time, so its size is counted, not assumed: from row 1024 to row
    // 3000 it holds 1976 rows. m_nextRow moves only once the chunk is complete.
    chunk->rows = row - m_nextRow;
    m_nextRow = row;
    m_store->append(std::move(chunk));
    if (m_nextRow >= m_storeRows) {
        // The end is marked after the last chunk is appended, so readers see all rows before the
        // store counts as complete.
        m_store->finish();
        return false;
    }
    return true;
}

// The common end for model signals, closing, a new sort and a vanished model. It builds nothing
// itself; the next snapshot makes a new store.
void ItemModelDataSet::modelChanged()
{
    m_timer->stop();
    if (!m_store)
        return;
    // A finished store is a snapshot its productions keep; one still filling
    // can no longer be completed.
    m_store->fail(modelChangedMessage());
    // Lets go of this object's share only: productions hold their own pointer and can still read
    // the store or its message.
    m_store.reset();
}

} // namespace Tabulon
