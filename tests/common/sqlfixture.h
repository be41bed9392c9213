#pragma once

// Builds small SQLite tables in a temporary directory, and reads them back
// through a connection of the test's own.

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTest>
#include <QVariant>

namespace fixture {

/** Runs the statements on the SQLite file path; returns the first error, empty on success. */
inline QString exec(const QString &path, const QStringList &statements, const QVariantList &binds = {})
{
    QString error;
    const QString conn = QStringLiteral("fixture-") + path;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(path);
        if (!db.open())
            return db.lastError().text();
        for (const QString &s : statements) {
            QSqlQuery q(db);
            q.prepare(s);
            if (s.count(QLatin1Char('?')) > 0)
                for (const QVariant &v : binds)
                    q.addBindValue(v);
            if (!q.exec()) {
                error = q.lastError().text();
                break;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return error;
}

/** The rows of a query on the file, each row's values joined by '|'. */
inline QStringList rows(const QString &path, const QString &select)
{
    QStringList out;
    const QString conn = QStringLiteral("fixture-read-") + path;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(select)) {
                while (q.next()) {
                    QStringList values;
                    for (int i = 0; i < q.record().count(); ++i)
                        values << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
                    out << values.join(QLatin1Char('|'));
                }
            } else {
                out << QStringLiteral("ERROR ") + q.lastError().text();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    return out;
}

inline QByteArray pngBytes(const QColor &color)
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

/**
 * fish.db in dir: a small table of the sample's shape, three rows, the second
 * with a picture, the third with unreadable picture bytes.
 */
inline QString makeFish(const QDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("fish.db"));
    const QString err = exec(
        path,
        {
            QStringLiteral("CREATE TABLE \"fish\" (\"Species No\" INTEGER, \"Common_Name\" VARCHAR(30), "
                           "\"Length (cm)\" FLOAT, \"Notes\" MEMO, \"Graphic\" GRAPHIC)"),
            QStringLiteral("INSERT INTO \"fish\" VALUES (1, 'Pike', 90.5, 'Lurks in weeds.\nStrikes fast.', NULL)"),
            QStringLiteral("INSERT INTO \"fish\" VALUES (2, 'Perch', 30, 'Striped.', ?)"),
        },
        {pngBytes(Qt::red)});
    if (!err.isEmpty())
        qFatal("fixture: %s", qPrintable(err));
    exec(path, {QStringLiteral("INSERT INTO \"fish\" VALUES (3, 'Tench', 40, NULL, ?)")},
         {QByteArray("\x01\x02not a picture", 15)});
    return path;
}

} // namespace fixture
