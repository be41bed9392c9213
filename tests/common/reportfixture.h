#pragma once

// Test tables of the sample's shape, with rows generated from the row number so
// that every test can compute the expected values on its own.

#include <tabulon/dataset.h>

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <cmath>
#include <memory>

using namespace Tabulon;

namespace fixture {

/** Value of "Length (cm)" in row i (1-based); every seventh row is empty when withNulls. */
inline QVariant lengthCm(int i, bool withNulls)
{
    if (withNulls && i % 7 == 0)
        return QVariant();
    return 10.0 + (i * 37 % 1000) / 8.0; // exact in binary: multiples of 1/8
}

inline double lengthIn(int i)
{
    return std::round(lengthCm(i, false).toDouble() / 2.54 * 100) / 100;
}

/**
 * Writes table "fish" with rows rows into dir/fish.db and returns the file's
 * path. Fields: Species No (float), Category, Common_Name, Species Name,
 * Length (cm) (float), Length_In (float), Notes (memo), Graphic (graphic),
 * Count (integer).
 */
inline QString writeTable(const QString &dir, int rows, bool withNulls = false,
                          const QString &name = QStringLiteral("fish"))
{
    const QString path = QDir(dir).filePath(name + QStringLiteral(".db"));
    const QString connection = QStringLiteral("fixture-") + path;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(path));
        QSqlQuery q(db);
        q.exec(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(name));
        if (!q.exec(QStringLiteral("CREATE TABLE \"%1\" (\"Species No\" FLOAT, \"Category\" VARCHAR(15), "
                                   "\"Common_Name\" VARCHAR(30), \"Species Name\" VARCHAR(40), "
                                   "\"Length (cm)\" FLOAT, \"Length_In\" FLOAT, \"Notes\" MEMO, "
                                   "\"Graphic\" GRAPHIC, \"Count\" INTEGER)")
                        .arg(name)))
            qFatal("create: %s", qPrintable(q.lastError().text()));
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO \"%1\" VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(name));
        static const char *categories[] = {"Reef", "Deep", "Shore", "Open sea", "River"};
        for (int i = 1; i <= rows; ++i) {
            q.addBindValue(90000.0 + i);
            q.addBindValue(QString::fromLatin1(categories[i % 5]));
            q.addBindValue(QStringLiteral("Fish %1").arg(i));
            q.addBindValue(QStringLiteral("Piscis numerus %1").arg(i));
            q.addBindValue(lengthCm(i, withNulls));
            q.addBindValue(lengthIn(i));
            q.addBindValue(QStringLiteral("Note on fish %1.\nSecond line of the note.").arg(i));
            q.addBindValue(QByteArray("\x89PNG\r\n\x1a\n\0\0binary", 16));
            q.addBindValue(i % 4);
            if (!q.exec())
                qFatal("insert: %s", qPrintable(q.lastError().text()));
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(connection);
    return path;
}

/** Opens the table written by writeTable as a data set. */
inline std::unique_ptr<Table> openTable(const QString &dir, const QString &name = QStringLiteral("fish"))
{
    auto t = std::make_unique<Table>();
    t->setObjectName(QStringLiteral("Table1"));
    t->setDatabaseName(dir);
    t->setTableName(name + QStringLiteral(".db"));
    t->open();
    return t;
}

} // namespace fixture
