#include <tabulon/dataset.h>

#include "recordreader.h"
#include "serverconnection.h"
#include "servertable.h"
#include "tablemodel.h"
#include <tabulon/tabulonerror.h>

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Tabulon {

struct DataSet::Private
{
    State state = State::Closed;
    std::vector<std::unique_ptr<Field>> fields;
    int recNo = -1;
};

DataSet::DataSet(QObject *parent)
    : QObject(parent),
      d(std::make_unique<Private>())
{
}

DataSet::~DataSet() = default;

DataSet::State DataSet::state() const
{
    return d->state;
}

bool DataSet::active() const
{
    return d->state == State::Active;
}

const std::vector<std::unique_ptr<Field>> &DataSet::fields() const
{
    return d->fields;
}

int DataSet::recNo() const
{
    return d->recNo;
}

void DataSet::open()
{
    if (d->state == State::Active)
        return;
    d->state = State::Opening;
    emit stateChanged(d->state);
    try {
        doOpen();
    } catch (...) {
        d->fields.clear();
        d->state = State::Closed;
        d->recNo = -1;
        emit stateChanged(d->state);
        throw;
    }
    d->state = State::Active;
    d->recNo = hasRecords() ? 0 : -1;
    emit stateChanged(d->state);
}

void DataSet::close()
{
    if (d->state == State::Closed)
        return;
    doClose();
    d->fields.clear();
    d->state = State::Closed;
    d->recNo = -1;
    emit stateChanged(d->state);
}

Field *DataSet::findField(const QString &fieldName) const
{
    for (const auto &f : d->fields)
        if (f->fieldName() == fieldName)
            return f.get();
    return nullptr;
}

Field *DataSet::fieldByName(const QString &fieldName) const
{
    if (Field *f = findField(fieldName))
        return f;
    throw Error(QStringLiteral("%1: Field '%2' not found").arg(objectName(), fieldName));
}

void DataSet::first()
{
    setRecNo(recordCount() > 0 ? 0 : -1);
}

void DataSet::setRecNo(int row)
{
    if (row == d->recNo)
        return;
    d->recNo = row;
    emit currentChanged(row);
}

void DataSet::setFields(std::vector<std::unique_ptr<Field>> fields)
{
    d->fields = std::move(fields);
}

// ---------------------------------------------------------------------------

namespace {

/** Closes and removes a table's connection that failed while opening, then throws the message. */
[[noreturn]] void dropConnectionAndThrow(QSqlDatabase &db, QString &connection, const QString &message)
{
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection);
    connection.clear();
    throw Error(message);
}
QString nextConnectionName(const char *prefix)
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(counter.fetchAndAddRelaxed(1));
}

// A server's table estimated at fewer rows is counted as it opens (a few
// milliseconds); a larger one is counted in the background.
constexpr qint64 kCountLater = 100000;

bool isSqlite(const QString &driver)
{
    return driver.startsWith(QLatin1String("QSQLITE"));
}

/** True when the embedded engine says the file is no database or a damaged one. */
bool isUnreadableFile(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 11 /* SQLITE_CORRUPT */ || code == 26 /* SQLITE_NOTADB */);
}

QString unreadableMessage(const QString &path, const QSqlError &error)
{
    return QStringLiteral("%1 is not a readable database:\n%2")
        .arg(QDir::toNativeSeparators(path), error.databaseText().isEmpty() ? error.text() : error.databaseText());
}
} // namespace

struct Table::Private
{
    TableName source;       // set by setSource(), else invalid
    QString serverSchema;   // the schema a server's table was found in
    QStringList keyColumns; // a server's table: its primary key
    QString databaseName;
    QString tableName;
    QString driverName = QStringLiteral("QSQLITE");
    QString connection;
    std::unique_ptr<TableModel> model;
    RowView view;
    std::vector<SortColumn> reportSort; // comes before the view's sort in the records a report reads
    // The embedded engine counts a table by reading all of it: the count is
    // kept while neither this connection nor another one has changed the file.
    int countCache = -1;
    qint64 countDataVersion = -1;
    qint64 countChanges = -1;
};

Table::Table(QObject *parent)
    : DataSet(parent),
      d(std::make_unique<Private>())
{
}

QString Table::databaseName() const
{
    return d->databaseName;
}

void Table::setDatabaseName(const QString &directory)
{
    d->databaseName = directory;
    d->source = {};
}

QString Table::tableName() const
{
    return d->tableName;
}

void Table::setTableName(const QString &name)
{
    d->tableName = name;
    d->source = {};
}

QString Table::driverName() const
{
    return d->driverName;
}

void Table::setDriverName(const QString &driver)
{
    d->driverName = driver;
}

TableModel *Table::model() const
{
    return d->model.get();
}

void Table::setReportSort(const std::vector<SortColumn> &sort)
{
    d->reportSort = sort;
}

std::vector<SortColumn> Table::reportSort() const
{
    return d->reportSort;
}

RowView Table::rowView() const
{
    return d->view;
}

void Table::setRowView(const RowView &view)
{
    if (d->model) {
        post();
        std::vector<FieldType> types;
        for (const auto &f : fields())
            types.push_back(f->dataType());
        d->model->setRowView(view, types);
    }
    d->view = view;
    d->countCache = -1;
}

Table::~Table()
{
    close();
}

void Table::setSource(const TableName &name)
{
    d->source = name;
    d->databaseName.clear();
    d->tableName = name.isSqlite() ? name.filePath : QString();
    d->driverName = name.isPostgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

TableName Table::source() const
{
    if (d->source.isValid())
        return d->source;
    if (d->tableName.isEmpty())
        return {};
    return parseTableName(filePath());
}

bool Table::isReadOnly() const
{
    return d->model && d->model->isReadOnly();
}

QString Table::filePath() const
{
    if (d->source.isSqlite())
        return d->source.filePath;
    if (d->databaseName.isEmpty())
        return d->tableName;
    return QDir(d->databaseName).filePath(d->tableName);
}

QString Table::sqlTableName() const
{
    if (d->source.isValid())
        return d->source.table;
    QString name = QFileInfo(d->tableName).fileName();
    if (name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        name.chop(3);
    return name;
}

void Table::doOpen()
{
    openTable();
    if (d->view.isEmpty())
        return;
    // The view kept over a reopening; a table it no longer fits does not open.
    try {
        std::vector<FieldType> types;
        for (const auto &f : fields())
            types.push_back(f->dataType());
        d->model->setRowView(d->view, types);
    } catch (...) {
        doClose();
        throw;
    }
}

void Table::openTable()
{
    if (d->source.isPostgres()) {
        openServerTable();
        return;
    }
    if (d->tableName.isEmpty())
        throw Error(QStringLiteral("%1: Missing TableName property").arg(objectName()));

    const QString path = filePath();
    if (isSqlite(d->driverName)) {
        // SQLite would silently create a missing file; a missing table is an error.
        const QFileInfo info(path);
        if (!info.exists() || !info.isFile())
            throw Error(QStringLiteral("Table does not exist.\nFile: %1").arg(QDir::toNativeSeparators(path)));
    }

    d->connection = nextConnectionName("tabulon-table");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(d->driverName, d->connection);
        if (!db.isValid()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(d->connection);
            d->connection.clear();
            throw Error(QStringLiteral("Database driver %1 is not available.").arg(d->driverName));
        }
        db.setDatabaseName(path);
        auto fail = [&](const QString &message) { dropConnectionAndThrow(db, d->connection, message); };
        if (!db.open())
            fail(
                QStringLiteral("Cannot open table %1:\n%2").arg(QDir::toNativeSeparators(path), db.lastError().text()));
        if (isSqlite(d->driverName)) {
            // The engine opens any file; the first read tells whether it is a
            // database, and whether it is whole.
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"))) {
                if (isUnreadableFile(probe.lastError()))
                    fail(unreadableMessage(path, probe.lastError()));
                fail(QStringLiteral("Cannot open table %1:\n%2")
                         .arg(QDir::toNativeSeparators(path), probe.lastError().text()));
            }
        }

        QString table = sqlTableName();
        // The driver's own lookup reads a dot as the end of a schema's name:
        // a name holding one is asked for as it stands.
        QSqlRecord record = db.record(table);
        if (record.isEmpty() && isSqlite(d->driverName) && d->source.isSqlite() && !d->source.explicitTable) {
            // A file named without a table and holding no table of its name,
            // as the desktop hands over any database: its one table is meant.
            const QStringList tables = db.tables(QSql::Tables);
            if (tables.size() == 1) {
                d->source.table = tables.first();
                table = d->source.table;
                record = db.record(table);
            } else if (tables.size() > 1) {
                fail(QStringLiteral("Table %1 not found in %2\nName one of its tables as %2?table=NAME: %3")
                         .arg(table, QDir::toNativeSeparators(path), tables.join(QStringLiteral(", "))));
            }
        }
        if (record.isEmpty() && table.contains(u'.') && isSqlite(d->driverName)) {
            QSqlQuery columns(db);
            if (columns.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quotedIdentifier(db, table))))
                while (columns.next())
                    record.append(QSqlField(columns.value(1).toString()));
        }
        if (record.isEmpty())
            fail(QStringLiteral("Table %1 not found in %2").arg(table, QDir::toNativeSeparators(path)));

        // QtSql's SQLite driver reports most declared types as strings, so the
        // declarations are read from the table itself.
        QHash<QString, QString> declared;
        QString autoIncColumn;
        bool hasAutoInc = false; // a field's name may be empty
        if (isSqlite(d->driverName)) {
            QSqlQuery info(db);
            if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quotedIdentifier(db, table))))
                fail(QStringLiteral("Cannot read table %1:\n%2").arg(table, info.lastError().text()));
            QString pkColumn;
            int pkCount = 0;
            while (info.next()) {
                declared.insert(info.value(1).toString(), info.value(2).toString());
                if (info.value(5).toInt() > 0) {
                    ++pkCount;
                    pkColumn = info.value(1).toString();
                }
            }
            QSqlQuery master(db);
            master.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"));
            master.addBindValue(table);
            if (pkCount == 1 && master.exec() && master.next()
                && master.value(0).toString().contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive)) {
                autoIncColumn = pkColumn;
                hasAutoInc = true;
            }
        }

        std::vector<std::unique_ptr<Field>> fields;
        for (int i = 0; i < record.count(); ++i) {
            const QSqlField f = record.field(i);
            FieldType type;
            if (isSqlite(d->driverName))
                type = fieldTypeFromDeclaration(declared.value(f.name()), hasAutoInc && f.name() == autoIncColumn);
            else
                type = fieldTypeFromMetaType(f.metaType().id());
            // The empty name is a name: never the null string that means "no field".
            fields.push_back(std::make_unique<Field>(f.name().isNull() ? QStringLiteral("") : f.name(), type, i));
            if (isSqlite(d->driverName))
                fields.back()->setDeclaredType(declared.value(f.name()));
        }

        QStringList names;
        for (const auto &f : fields)
            names.append(f->fieldName());
        auto model = std::make_unique<TableModel>(db, table, names);
        // The model counts the table: that count serves recordCount() as well,
        // taken with the versions read before it (a commit in between only
        // makes the next recordCount() count again).
        qint64 changes = -1, dataVersion = -1;
        if (isSqlite(d->driverName)) {
            QSqlQuery version(db);
            if (version.exec(QStringLiteral("SELECT total_changes()")) && version.next())
                changes = version.value(0).toLongLong();
            if (version.exec(QStringLiteral("PRAGMA data_version")) && version.next())
                dataVersion = version.value(0).toLongLong();
        }
        if (!model->select()) {
            if (isUnreadableFile(model->lastError()))
                fail(unreadableMessage(path, model->lastError()));
            fail(QStringLiteral("Cannot read table %1:\n%2").arg(table, model->lastError().text()));
        }
        // The first rows are read now, so that a damaged table says so when it opens.
        if (model->rowCount() > 0) {
            model->data(model->index(0, 0));
            model->data(model->index(model->rowCount() - 1, 0));
            if (isUnreadableFile(model->readError()))
                fail(unreadableMessage(path, model->readError()));
        }
        setFields(std::move(fields));
        d->model = std::move(model);
        if (changes >= 0 && dataVersion >= 0) {
            d->countCache = d->model->rowCount();
            d->countChanges = changes;
            d->countDataVersion = dataVersion;
        }
    }
}

void Table::openServerTable()
{
    const QString shown = d->source.displayName();
    d->connection = nextConnectionName("tabulon-table");
    QSqlDatabase db = QSqlDatabase::addDatabase(d->driverName, d->connection);
    auto fail = [&](const QString &message) { dropConnectionAndThrow(db, d->connection, message); };
    if (!db.isValid())
        fail(
            QStringLiteral("Database driver %1 is not available (Debian package libqt6sql6-psql).").arg(d->driverName));
    configureServerConnection(db, d->source);
    // libpq's messages name the host, port and user, never the password.
    if (!db.open())
        fail(QStringLiteral("Cannot open table %1:\n%2").arg(shown, db.lastError().databaseText().trimmed()));
    forwardServerNotices(db);

    ServerTable table;
    try {
        ServerWait wait(db, QStringLiteral("reading the description of %1 in the server's catalogue").arg(shown));
        table = readServerTable(db, d->source);
    } catch (const Error &e) {
        fail(e.message());
    }
    std::vector<std::unique_ptr<Field>> fields;
    for (int i = 0; i < int(table.fieldNames.size()); ++i) {
        fields.push_back(std::make_unique<Field>(table.fieldNames.at(i), table.fieldTypes.at(size_t(i)), i));
        fields.back()->setDeclaredType(table.declaredTypes.value(i));
    }

    TableModel::Source source;
    source.from = table.qualifiedSqlName();
    source.keyColumns = table.keyColumns;
    // A plain table without a key is read in its stored order, so that pages
    // read one after another fit together.
    if (table.relationKind == QLatin1String("r") || table.relationKind == QLatin1String("m"))
        source.rowOrder = QStringLiteral("ctid");
    auto model = std::make_unique<TableModel>(db, source, table.fieldNames);
    if (table.rowEstimate >= kCountLater) {
        // A large table opens with the server's estimate of its rows, and is
        // counted meanwhile on a connection of its own.
        DataSetSnapshot where;
        where.driverName = db.driverName();
        where.databaseName = db.databaseName();
        where.hostName = db.hostName();
        where.port = db.port();
        where.userName = db.userName();
        where.connectOptions = db.connectOptions();
        model->selectCountingLater(table.rowEstimate, where);
    } else if (!model->select()) {
        const QString reason = model->lastError().text();
        model.reset(); // lets go of the connection before it is removed
        fail(QStringLiteral("Cannot read table %1:\n%2").arg(shown, reason));
    }
    d->serverSchema = table.schema;
    d->keyColumns = table.keyColumns;
    setFields(std::move(fields));
    d->model = std::move(model);
}

void Table::doClose()
{
    d->countCache = -1;
    if (d->model) {
        d->model->submitAll();
        d->model.reset();
    }
    if (!d->connection.isEmpty()) {
        {
            QSqlDatabase db = QSqlDatabase::database(d->connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(d->connection);
        d->connection.clear();
    }
}

int Table::recordCount() const
{
    if (!active() && state() != State::Opening)
        return 0;
    if (!d->model)
        return 0;
    if (isPostgresDriver(
            d->driverName)) // counted once (a large table in the background), then kept by the model's own writes
        return d->model->exactRowCount();
    if (!d->view.filter.empty())
        return d->model->storedRowCount(); // counted under the filter by the model, with its own writes
    QSqlDatabase db = QSqlDatabase::database(d->connection, false);
    QSqlQuery q(db);
    qint64 dataVersion = -1;
    qint64 changes = -1;
    if (isSqlite(d->driverName)) {
        // data_version moves when another connection commits, total_changes
        // when this one writes: while neither moves the table is as counted.
        if (q.exec(QStringLiteral("SELECT total_changes()")) && q.next())
            changes = q.value(0).toLongLong();
        if (q.exec(QStringLiteral("PRAGMA data_version")) && q.next())
            dataVersion = q.value(0).toLongLong();
        if (d->countCache >= 0 && changes >= 0 && dataVersion >= 0 && changes == d->countChanges
            && dataVersion == d->countDataVersion)
            return d->countCache;
    }
    if (q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quotedIdentifier(db, sqlTableName()))) && q.next()) {
        d->countCache = q.value(0).toInt();
        d->countChanges = changes;
        d->countDataVersion = dataVersion;
        return d->countCache;
    }
    return d->model->rowCount();
}

bool Table::hasRecords() const
{
    // A large server table's estimate is enough to tell (the count that
    // corrects it may take a while).
    if (active() && d->model && isPostgresDriver(d->driverName))
        return d->model->storedRowCount() > 0;
    return DataSet::hasRecords();
}

void Table::post()
{
    if (d->model && !d->model->submitAll())
        throw Error(d->model->lastError().text());
}

DataSetSnapshot Table::snapshot() const
{
    DataSetSnapshot s;
    if (!active())
        return s;
    const QSqlDatabase db = QSqlDatabase::database(d->connection, false);
    s.driverName = d->driverName;
    s.databaseName = db.databaseName();
    s.hostName = db.hostName();
    s.port = db.port();
    s.userName = db.userName();
    s.password = db.password();
    s.connectOptions = db.connectOptions();
    s.tableName = sqlTableName();
    if (isPostgresDriver(d->driverName)) {
        s.schemaName = d->serverSchema;
        s.keyColumns = d->keyColumns;
        if (s.keyColumns.isEmpty() && d->model)
            s.rowOrder = d->model->rowOrder();
    } else if (d->model) {
        s.keyColumns = d->model->keyColumns(); // the grid's order
    }
    s.view = d->view;
    if (!d->reportSort.empty()) {
        // The report's sort first, each field in the view's direction where the view sorts it too.
        std::vector<SortColumn> sort;
        for (SortColumn column : d->reportSort) {
            const auto viewed = std::find_if(s.view.sort.begin(), s.view.sort.end(),
                                             [&](const SortColumn &v) { return v.field == column.field; });
            if (viewed != s.view.sort.end())
                column.descending = viewed->descending;
            sort.push_back(column);
        }
        for (const SortColumn &column : s.view.sort)
            if (std::none_of(sort.begin(), sort.end(), [&](const SortColumn &r) { return r.field == column.field; }))
                sort.push_back(column);
        s.view.sort = std::move(sort);
    }
    for (const auto &f : fields()) {
        s.fieldNames.append(f->fieldName());
        s.fieldTypes.push_back(f->dataType());
    }
    return s;
}

} // namespace Tabulon
