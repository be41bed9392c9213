#include "dataset.h"

#include "recordreader.h"
#include "servertable.h"
#include "tablemodel.h"
#include "tabulonerror.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

DataSet::DataSet(QObject *parent)
    : QObject(parent)
{
}

DataSet::~DataSet() = default;

void DataSet::open()
{
    if (m_state == State::Active)
        return;
    m_state = State::Opening;
    emit stateChanged(m_state);
    try {
        doOpen();
    } catch (...) {
        m_fields.clear();
        m_state = State::Closed;
        m_recNo = -1;
        emit stateChanged(m_state);
        throw;
    }
    m_state = State::Active;
    m_recNo = hasRecords() ? 0 : -1;
    emit stateChanged(m_state);
}

void DataSet::close()
{
    if (m_state == State::Closed)
        return;
    doClose();
    m_fields.clear();
    m_state = State::Closed;
    m_recNo = -1;
    emit stateChanged(m_state);
}

Field *DataSet::findField(const QString &fieldName) const
{
    for (const auto &f : m_fields)
        if (f->fieldName() == fieldName)
            return f.get();
    return nullptr;
}

Field *DataSet::fieldByName(const QString &fieldName) const
{
    if (Field *f = findField(fieldName))
        return f;
    throw TabulonError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), fieldName));
}

void DataSet::first()
{
    setRecNo(recordCount() > 0 ? 0 : -1);
}

void DataSet::setRecNo(int row)
{
    if (row == m_recNo)
        return;
    m_recNo = row;
    emit currentChanged(row);
}

void DataSet::setFields(std::vector<std::unique_ptr<Field>> fields)
{
    m_fields = std::move(fields);
}

// ---------------------------------------------------------------------------

namespace {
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

Table::Table(QObject *parent)
    : DataSet(parent)
{
}

Table::~Table()
{
    close();
}

void Table::setSource(const TableName &name)
{
    m_source = name;
    m_databaseName.clear();
    m_tableName = name.isSqlite() ? name.filePath : QString();
    m_driverName = name.isPostgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

TableName Table::source() const
{
    if (m_source.isValid())
        return m_source;
    if (m_tableName.isEmpty())
        return {};
    return parseTableName(filePath());
}

bool Table::isReadOnly() const
{
    return m_model && m_model->isReadOnly();
}

QString Table::filePath() const
{
    if (m_source.isSqlite())
        return m_source.filePath;
    if (m_databaseName.isEmpty())
        return m_tableName;
    return QDir(m_databaseName).filePath(m_tableName);
}

QString Table::sqlTableName() const
{
    if (m_source.isValid())
        return m_source.table;
    QString name = QFileInfo(m_tableName).fileName();
    if (name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        name.chop(3);
    return name;
}

void Table::doOpen()
{
    if (m_source.isPostgres()) {
        openServerTable();
        return;
    }
    if (m_tableName.isEmpty())
        throw TabulonError(QStringLiteral("%1: Missing TableName property").arg(objectName()));

    const QString path = filePath();
    if (isSqlite(m_driverName)) {
        // SQLite would silently create a missing file; a missing table is an error.
        const QFileInfo info(path);
        if (!info.exists() || !info.isFile())
            throw TabulonError(QStringLiteral("Table does not exist.\nFile: %1").arg(QDir::toNativeSeparators(path)));
    }

    m_connection = nextConnectionName("tabulon-table");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(m_driverName, m_connection);
        if (!db.isValid()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connection);
            m_connection.clear();
            throw TabulonError(QStringLiteral("Database driver %1 is not available.").arg(m_driverName));
        }
        db.setDatabaseName(path);
        auto fail = [&](const QString &message) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connection);
            m_connection.clear();
            throw TabulonError(message);
        };
        if (!db.open())
            fail(
                QStringLiteral("Cannot open table %1:\n%2").arg(QDir::toNativeSeparators(path), db.lastError().text()));
        if (isSqlite(m_driverName)) {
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

        const QString table = sqlTableName();
        // The driver's own lookup reads a dot as the end of a schema's name:
        // a name holding one is asked for as it stands.
        QSqlRecord record = db.record(table);
        if (record.isEmpty() && table.contains(u'.') && isSqlite(m_driverName)) {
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
        if (isSqlite(m_driverName)) {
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
            TFieldType type;
            if (isSqlite(m_driverName))
                type = fieldTypeFromDeclaration(declared.value(f.name()), hasAutoInc && f.name() == autoIncColumn);
            else
                type = fieldTypeFromMetaType(f.metaType().id());
            // The empty name is a name: never the null string that means "no field".
            fields.push_back(std::make_unique<Field>(f.name().isNull() ? QStringLiteral("") : f.name(), type, i));
        }

        QStringList names;
        for (const auto &f : fields)
            names.append(f->fieldName());
        auto model = std::make_unique<TableModel>(db, table, names);
        // The model counts the table: that count serves recordCount() as well,
        // taken with the versions read before it (a commit in between only
        // makes the next recordCount() count again).
        qint64 changes = -1, dataVersion = -1;
        if (isSqlite(m_driverName)) {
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
        m_model = std::move(model);
        if (changes >= 0 && dataVersion >= 0) {
            m_countCache = m_model->rowCount();
            m_countChanges = changes;
            m_countDataVersion = dataVersion;
        }
    }
}

void Table::openServerTable()
{
    const QString shown = m_source.displayName();
    m_connection = nextConnectionName("tabulon-table");
    QSqlDatabase db = QSqlDatabase::addDatabase(m_driverName, m_connection);
    auto fail = [&](const QString &message) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        m_connection.clear();
        throw TabulonError(message);
    };
    if (!db.isValid())
        fail(QStringLiteral("Database driver %1 is not available (Debian package libqt6sql6-psql).").arg(m_driverName));
    configureServerConnection(db, m_source);
    // libpq's messages name the host, port and user, never the password.
    if (!db.open())
        fail(QStringLiteral("Cannot open table %1:\n%2").arg(shown, db.lastError().databaseText().trimmed()));

    ServerTable table;
    try {
        table = readServerTable(db, m_source);
    } catch (const TabulonError &e) {
        fail(e.message());
    }
    std::vector<std::unique_ptr<Field>> fields;
    for (int i = 0; i < int(table.fieldNames.size()); ++i)
        fields.push_back(std::make_unique<Field>(table.fieldNames.at(i), table.fieldTypes.at(size_t(i)), i));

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
    m_serverSchema = table.schema;
    m_keyColumns = table.keyColumns;
    setFields(std::move(fields));
    m_model = std::move(model);
}

void Table::doClose()
{
    m_countCache = -1;
    if (m_model) {
        m_model->submitAll();
        m_model.reset();
    }
    if (!m_connection.isEmpty()) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
        m_connection.clear();
    }
}

int Table::recordCount() const
{
    if (!active() && state() != State::Opening)
        return 0;
    if (!m_model)
        return 0;
    if (isPostgresDriver(
            m_driverName)) // counted once (a large table in the background), then kept by the model's own writes
        return m_model->exactRowCount();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    qint64 dataVersion = -1;
    qint64 changes = -1;
    if (isSqlite(m_driverName)) {
        // data_version moves when another connection commits, total_changes
        // when this one writes: while neither moves the table is as counted.
        if (q.exec(QStringLiteral("SELECT total_changes()")) && q.next())
            changes = q.value(0).toLongLong();
        if (q.exec(QStringLiteral("PRAGMA data_version")) && q.next())
            dataVersion = q.value(0).toLongLong();
        if (m_countCache >= 0 && changes >= 0 && dataVersion >= 0 && changes == m_countChanges
            && dataVersion == m_countDataVersion)
            return m_countCache;
    }
    if (q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quotedIdentifier(db, sqlTableName()))) && q.next()) {
        m_countCache = q.value(0).toInt();
        m_countChanges = changes;
        m_countDataVersion = dataVersion;
        return m_countCache;
    }
    return m_model->rowCount();
}

bool Table::hasRecords() const
{
    // A large server table's estimate is enough to tell (the count that
    // corrects it may take a while).
    if (active() && m_model && isPostgresDriver(m_driverName))
        return m_model->storedRowCount() > 0;
    return DataSet::hasRecords();
}

void Table::post()
{
    if (m_model && !m_model->submitAll())
        throw TabulonError(m_model->lastError().text());
}

DataSetSnapshot Table::snapshot() const
{
    DataSetSnapshot s;
    if (!active())
        return s;
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    s.driverName = m_driverName;
    s.databaseName = db.databaseName();
    s.hostName = db.hostName();
    s.port = db.port();
    s.userName = db.userName();
    s.password = db.password();
    s.connectOptions = db.connectOptions();
    s.tableName = sqlTableName();
    if (isPostgresDriver(m_driverName)) {
        s.schemaName = m_serverSchema;
        s.keyColumns = m_keyColumns;
    } else if (m_model) {
        s.keyColumns = m_model->keyColumns(); // the grid's order
    }
    for (const auto &f : fields()) {
        s.fieldNames.append(f->fieldName());
        s.fieldTypes.push_back(f->dataType());
    }
    return s;
}
