// A window with a data grid over a small SQLite table and a print button for it.
// The table is made afresh in a temporary folder at every start.
//
//   gridtable              shows the window; the button opens Print Options
//   gridtable --pdf FILE   writes the report of the table to FILE and exits:
//                          0 when it is written, 1 with the reason on stderr

#include <tabulon/dataset.h>
#include <tabulon/datasource.h>
#include <tabulon/dbgrid.h>
#include <tabulon/printbutton.h>
#include <tabulon/tabulonerror.h>

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Writes the table "plants" into the SQLite file <dir>/plants.db. The declared
// types decide the grid's field types: INTEGER and FLOAT columns are numbers
// that a report can sum or average.
bool makeTable(const QString &dir, QString *error)
{
    const QString connection = QStringLiteral("gridtable-setup");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(dir + QStringLiteral("/plants.db"));
        QSqlQuery q(db);
        ok = db.open()
             && q.exec(QStringLiteral("CREATE TABLE plants (Id INTEGER PRIMARY KEY, Plant VARCHAR(40),"
                                      " Height FLOAT, Pots INTEGER, Planted DATE)"))
             && q.exec(QStringLiteral("INSERT INTO plants (Plant, Height, Pots, Planted) VALUES"
                                      " ('Blue fescue', 0.25, 14, '2023-04-02'),"
                                      " ('Lemon thyme', 0.3, 22, '2023-04-19'),"
                                      " ('Dwarf quince', 1.1, 3, '2023-05-07'),"
                                      " ('Sea holly', 0.75, 9, '2023-06-11'),"
                                      " ('Moonflower', 2.4, 5, '2023-06-28')"));
        if (!ok)
            *error = q.lastError().text().isEmpty() ? db.lastError().text() : q.lastError().text();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Writing a PDF needs no screen: without one, Qt draws offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream err(stderr);

    QTemporaryDir dir;
    QString error;
    if (!dir.isValid() || !makeTable(dir.path(), &error)) {
        err << "gridtable: cannot make the table: " << error << '\n';
        return 1;
    }

    // The data set: the table "plants" of the file plants.db in dir.
    Tabulon::Table table;
    table.setDatabaseName(dir.path());
    table.setTableName(QStringLiteral("plants.db"));
    try {
        table.open(); // throws Tabulon::Error with the database's message
    } catch (const Tabulon::Error &e) {
        err << "gridtable: " << e.message() << '\n';
        return 1;
    }

    // The grid shows the data set through a data source. Without columns of
    // its own it would make one per field, titled by the field's name; these
    // choose the fields, their titles and widths (pixels), which the report
    // takes over.
    Tabulon::DataSource source;
    source.setDataSet(&table);
    QWidget window;
    auto *grid = new Tabulon::DBGrid(&window);
    grid->setDataSource(&source);
    const struct
    {
        const char *field;
        const char *title;
        int width;
    } columns[] = {{"Plant", "Plant", 140},
                   {"Height", "Height (m)", 80},
                   {"Pots", "Pots", 60},
                   {"Planted", "Planted", 100}};
    for (const auto &c : columns) {
        Tabulon::Column *column = grid->columns()->add(); // owned by the grid
        column->setFieldName(QString::fromUtf8(c.field));
        column->setTitle(QString::fromUtf8(c.title));
        column->setWidth(c.width);
    }

    // The button is bound to the grid (not owned); a click checks that the
    // grid has an open data set and opens Print Options on its columns.
    auto *button = new Tabulon::PrintButton(&window);
    button->setCaption(QStringLiteral("Print..."));
    button->setGrid(grid);

    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--pdf")); at >= 0) {
        if (at + 1 >= args.size()) {
            err << "usage: gridtable [--pdf FILE]\n";
            return 2;
        }
        // No window, no dialog: every column, the page settings of
        // ./prsetup.ini (or the defaults), the title given here.
        if (!button->exportPdf(args.at(at + 1), QStringLiteral("Plants"))) {
            err << "gridtable: " << button->errorString() << '\n';
            return 1;
        }
        return 0;
    }

    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(grid);
    layout->addWidget(button);
    window.resize(560, 320);
    window.show();
    return app.exec();
}
