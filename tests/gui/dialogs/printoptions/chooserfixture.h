/*
 * Builds what a chooser test needs: a SQLite file with two records, a dataset opened on it, and a
 * grid that reads the dataset through a data source. A test creates the fixture, adds its columns
 * with addColumn and then calls open, because showing the dialog builds the rows from the columns
 * present at that moment. The row accessors then look up the built controls by name and row
 * number.
 */
#pragma once

// A small table in a temporary directory, shown in a grid whose columns the
// test sets, and the Print Options dialog opened on that grid.

#include "controls.h"
#include "printoptions.h"
#include <tabulon/dataset.h>
#include <tabulon/datasource.h>
#include <tabulon/dbgrid.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Tabulon;

/** Field name to declared type: one field of each kind the chooser tells apart. */
inline const QList<QPair<QString, QString>> &fixtureFields()
{
    // SQLite accepts any type name and keeps its text, so MONEY or AUTOINC reach the declaration
    // unchanged. The list is built once, and callers share the reference.
    static const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("Name"), QStringLiteral("VARCHAR(30)")},     // FieldType::String
        {QStringLiteral("Qty"), QStringLiteral("INTEGER")},          // FieldType::Integer
        {QStringLiteral("Weight"), QStringLiteral("REAL")},          // FieldType::Float
        {QStringLiteral("Price"), QStringLiteral("MONEY")},          // FieldType::Currency
        {QStringLiteral("Small"), QStringLiteral("SMALLINT")},       // FieldType::SmallInt
        {QStringLiteral("Serial"), QStringLiteral("AUTOINC")},       // FieldType::AutoInc
        {QStringLiteral("Amount"), QStringLiteral("DECIMAL(10,2)")}, // FieldType::Bcd
    };
    return fields;
}

class ChooserFixture
{
public:
    ChooserFixture()
    {
        QVERIFY(m_dir.isValid());
        {
            const QString connection = QStringLiteral("fixture-setup");
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(m_dir.filePath(QStringLiteral("fixture.db")));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QStringList decl;
            // Gives entries such as "Qty" INTEGER, with the name quoted.
            for (const auto &f : fixtureFields())
                decl << QStringLiteral("\"%1\" %2").arg(f.first, f.second);
            QSqlQuery q(db);
            QVERIFY2(q.exec(QStringLiteral("CREATE TABLE fixture (%1)").arg(decl.join(QStringLiteral(", ")))),
                     qPrintable(q.lastError().text()));
            // The values go by position, so a change in fixtureFields needs the same change in
            // both records.
            QVERIFY(q.exec(QStringLiteral(
                "INSERT INTO fixture VALUES ('Cod', 3, 1.5, 9.99, 1, 1, 12.50), ('Eel', 7, 0.25, 4.5, 2, 2, 3.00)")));
            db.close();
        }
        // Removed after the inner block, since no QSqlDatabase or QSqlQuery may still use the
        // connection.
        QSqlDatabase::removeDatabase(QStringLiteral("fixture-setup"));

        table = std::make_unique<Table>();
        table->setObjectName(QStringLiteral("Table1"));
        table->setDatabaseName(m_dir.path());
        table->setTableName(QStringLiteral("fixture.db"));
        table->open();
        source = std::make_unique<DataSource>();
        source->setDataSet(table.get());
        grid = std::make_unique<DBGrid>();
        grid->setDataSource(source.get());
    }

    ~ChooserFixture()
    {
        // The users go before what they use: the dialog holds raw pointers to the grid's columns
        // and to the source.
        dialog.reset();
        grid.reset();
        source.reset();
        table.reset();
    }

    /** Adds a column of the grid for the field, with the title unless it is null. */
    Column *addColumn(const QString &field, const QString &title = QString(), bool visible = true)
    {
        Column *c = grid->columns()->add();
        c->setFieldName(field);
        // An empty title that is not null is still set.
        if (!title.isNull())
            c->setTitle(title);
        c->setVisible(visible);
        return c;
    }

    /** Creates the dialog on the grid and shows it, which builds the chooser. */
    Tprintoptions *open()
    {
        dialog = std::make_unique<Tprintoptions>();
        // Both pointers must be set before show, which starts the build.
        dialog->gridcolumns = grid->columns();
        dialog->gridsource = source.get();
        dialog->show();
        return dialog.get();
    }

    TControl *rowControl(const QString &name) const { return dialog->ScrollBox1->findControl(name); }
    template<class T>
    T *row(const QString &prefix, int k) const
    {
        // Row 9 with prefix "edit" looks for "edit009". Needs open first; tests read a null result
        // as a control that was not built.
        return dialog->ScrollBox1->findControl<T>(prefix + Tprintoptions::rowSuffix(k));
    }
    TCheckBox *selectBox(int k) const { return row<TCheckBox>(QStringLiteral("mycheckbox"), k); }
    TEdit *orderEdit(int k) const { return row<TEdit>(QStringLiteral("edit"), k); }
    TCheckBox *sumBox(int k) const { return row<TCheckBox>(QStringLiteral("checkbox"), k); }
    TCheckBox *avgBox(int k) const { return row<TCheckBox>(QStringLiteral("avrgbox"), k); }
    TLabel *rowLabel(int k) const { return row<TLabel>(QStringLiteral("label"), k); }

    std::unique_ptr<Table> table;
    std::unique_ptr<DataSource> source;
    std::unique_ptr<DBGrid> grid;
    std::unique_ptr<Tprintoptions> dialog;

private:
    // Being the last member it is destroyed first, so the destructor resets the table before the
    // directory goes.
    QTemporaryDir m_dir;
};
