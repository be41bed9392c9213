// The print button on a table view over an item model: the report must be the
// one a data grid over a table of the same rows makes, the model is read on
// the user-interface thread only, and a model that changes while pages are
// produced never crashes a production or mixes its rows.

#include "composer.h"
#include "itemmodeldataset.h"
#include "page.h"
#include "printbutton_p.h"
#include "printoptions.h"
#include "printunit.h"
#include "reportbands.h"
#include "reportcolumns.h"
#include "reportlayout.h"
#include "setup.h"
#include "sqlfixture.h"
#include "tabulontest.h"
#include "viewprintsource.h"
#include <tabulon/dataset.h>
#include <tabulon/dbgrid.h>
#include <tabulon/printbutton.h>
#include <tabulon/report.h>
#include <tabulon/reportprinter.h>

#include <QHeaderView>
#include <QJsonDocument>
#include <QProcess>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

using namespace Tabulon;

namespace {

using Rows = QList<QVariantList>;

/** Rows made from their number, as a model and as a table: "Item n", n % 1000, n / 4. */
class GeneratedModel : public QAbstractTableModel
{
public:
    // A flat table of three columns. A valid parent gets no rows and no columns, so no cell has
    // children.
    explicit GeneratedModel(int rows)
        : m_rows(rows)
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Both roles return the typed value, so a reader sees an int for Qty and a double for
        // Price, not text. Row 1001 gives "Item 1001", 1 and 250.25.
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        const int n = index.row();
        switch (index.column()) {
        case 0: return QStringLiteral("Item %1").arg(n);
        case 1: return n % 1000;
        default: return n * 0.25;
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // The names follow the column order of data(). The section indexes the array directly, so
        // it must be 0 to 2, in step with columnCount().
        static const char *names[] = {"Name", "Qty", "Price"};
        return QString::fromLatin1(names[section]);
    }

private:
    int m_rows;
};

// Picks the SQL type from the first valid value of the column and skips the empty ones. In the
// "empty cells" rows Price starts with an empty value, so 2.75 in the second row makes it FLOAT. A
// column without a single value, or a table without rows, is declared VARCHAR(40).
QString declaredType(const Rows &rows, int column)
{
    for (const QVariantList &row : rows) {
        const QVariant &v = row.at(column);
        if (!v.isValid())
            continue;
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            return QStringLiteral("INTEGER");
        if (v.typeId() == QMetaType::Double)
            return QStringLiteral("FLOAT");
        return QStringLiteral("VARCHAR(40)");
    }
    return QStringLiteral("VARCHAR(40)");
}

/** The table t.db in dir with these columns and rows (an invalid value is NULL). */
QString makeTable(const QDir &dir, const QStringList &headers, const Rows &rows)
{
    const QString path = dir.filePath(QStringLiteral("t.db"));
    QStringList columns;
    // Headers are quoted so that a name with blanks still forms one column name.
    for (int c = 0; c < headers.size(); ++c)
        columns << QStringLiteral("\"%1\" %2").arg(headers.at(c), declaredType(rows, c));
    QString err = fixture::exec(path, {QStringLiteral("CREATE TABLE t (%1)").arg(columns.join(u", "))});
    // One placeholder for each column: three headers give "?, ?, ?".
    const QString marks = QStringList(headers.size(), QStringLiteral("?")).join(u", ");
    // After the first failed statement the remaining rows are skipped, so err keeps the first
    // message for qFatal().
    for (const QVariantList &row : rows) {
        if (err.isEmpty())
            err = fixture::exec(path, {QStringLiteral("INSERT INTO t VALUES (%1)").arg(marks)}, row);
    }
    if (!err.isEmpty())
        qFatal("fixture: %s", qPrintable(err));
    return path;
}

/** The big table of GeneratedModel's rows, made by the database itself. */
QString makeGeneratedTable(const QDir &dir, int rows)
{
    const QString path = dir.filePath(QStringLiteral("t.db"));
    // The counter starts at 0 and stops at rows - 1, so 1000000 gives "Item 0" to "Item 999999".
    // The starting row is there whatever the limit, so rows must be at least 1. The three
    // expressions have to stay equal to those in GeneratedModel::data(), because the reports made
    // from both are compared.
    const QString err =
        fixture::exec(path,
                      {QStringLiteral("CREATE TABLE t (\"Name\" VARCHAR(40), \"Qty\" INTEGER, \"Price\" FLOAT)"),
                       QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                      "INSERT INTO t SELECT 'Item ' || x, x % 1000, x * 0.25 FROM c")
                           .arg(rows - 1)});
    if (!err.isEmpty())
        qFatal("fixture: %s", qPrintable(err));
    return path;
}

// The model belongs to parent; with a null parent the caller must delete it. Invalid values are
// not set at all, so such a cell returns an invalid QVariant, the counterpart of NULL in
// makeTable().
QStandardItemModel *makeModel(const QStringList &headers, const Rows &rows, QObject *parent)
{
    auto *model = new QStandardItemModel(int(rows.size()), int(headers.size()), parent);
    model->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < headers.size(); ++c)
            if (rows.at(r).at(c).isValid())
                model->setData(model->index(r, c), rows.at(r).at(c), Qt::EditRole);
    return model;
}

/** Waits, running events, for the production to end. */
bool waitForProduction(ReportPrinter *printer, int timeoutMs = 600000)
{
    // Returns true at once when nothing is being produced, and false when the printer is still
    // busy after the timeout, ten minutes by default. Blocking instead of running events would
    // stall the slices in which a view's rows are taken.
    return QTest::qWaitFor([printer] { return printer->status() != PrinterStatus::Busy; }, timeoutMs);
}

/** A produced report: its layout, error, page count and page texts (all, or the first and the last). */
struct Produced
{
    QByteArray layout;
    QString error;
    int pages = 0;
    QList<QStringList> texts;
};

/**
 * Composes every offered column after the row number, with a sum on each
 * column whose field can carry one, and produces it with the event loop
 * running (a view's rows are taken in slices meanwhile).
 */
Produced produce(DBGridColumns *columns, DataSet *dataSet, bool allPages)
{
    // The report lives only in this function, so everything the caller compares is copied into
    // Produced before it goes.
    Report report;
    const ReportBands bands = setUpReportBands(report);
    Composition c;
    c.page = report.page();
    c.columns.append(Tprintoptions::compositionColumn(columns, dataSet, -1, TotalKind::None));
    // reportableColumns() works on the visible flags, in column order, and returns the indexes of
    // the columns to offer.
    QList<bool> visible;
    for (int i = 0; i < columns->count(); ++i)
        visible << columns->items(i)->visible();
    for (const int i : reportableColumns(visible)) {
        // A sum is asked for first and withdrawn once the field type is known, since the type
        // comes with the composed column.
        CompositionColumn column = Tprintoptions::compositionColumn(columns, dataSet, i, TotalKind::Sum);
        if (!canCarryTotal(column.fieldType))
            column.total = TotalKind::None;
        c.columns.append(column);
    }
    // The totals row exists only if at least one column kept its sum; a report of strings has
    // none.
    c.totalRows = c.anyTotal();
    ComposerState state;
    composeReport(c, bands, dataSet, state);

    Produced p;
    // The layout is taken before any page is produced, so a difference in it points to the
    // composition and not to the rows.
    p.layout = QJsonDocument(reportLayoutJson(report)).toJson();
    ReportPrinter *printer = report.prepare();
    if (!waitForProduction(printer))
        qFatal("the production did not end");
    p.error = printer->errorString();
    p.pages = printer->pageCount();
    // Pages count from 1. With allPages false, a report of 500 pages keeps the texts of pages 1
    // and 500, and a report of one page keeps that page once. This bounds the memory for the big
    // table.
    for (int n = 1; n <= p.pages; ++n)
        if (allPages || n == 1 || n == p.pages)
            p.texts << printer->page(n).textStrings();
    return p;
}

/** A grid over the table file, its columns as the view shows its model's. */
struct GridOverTable
{
    // Copies the view's arrangement once. Hiding, moving or resizing a column of the view has to
    // happen before this runs, as later changes do not reach the grid.
    GridOverTable(const QString &path, const QTableView &view)
    {
        table.setObjectName(QStringLiteral("Table1"));
        const QFileInfo file(path);
        // The folder is the database and the file name is the table.
        table.setDatabaseName(file.absolutePath());
        table.setTableName(file.fileName());
        table.open();
        source.setDataSet(&table);
        grid.setDataSource(&source);
        DBGridColumns *columns = grid.columns();
        columns->clear();
        const QAbstractItemModel *model = view.model();
        // Columns are added in the order shown, while names, widths and hidden flags are looked up
        // by logical index. With section 2 moved to the front of Name, Price, Qty, the visual
        // positions 0, 1, 2 map to 2, 0, 1. Hidden columns are added too, only not visible.
        for (int visual = 0; visual < model->columnCount(); ++visual) {
            const int logical = view.horizontalHeader()->logicalIndex(visual);
            Column *c = columns->add();
            c->setFieldName(model->headerData(logical, Qt::Horizontal).toString());
            c->setWidth(view.columnWidth(logical));
            c->setVisible(!view.isColumnHidden(logical));
        }
    }

    // Members are destroyed in reverse order, so the grid goes before its data source and the
    // source before the table. Keep this order.
    Table table;
    DataSource source;
    DBGrid grid;
};

// Reads the text from standard output, which the "-" argument selects; -layout keeps the columns
// side by side as on the page. Tests that use it skip themselves when pdftotext is not found.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), pdf, u"-"_qs});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

/**
 * The PDFs a button on the view and one on the grid export with the same
 * title into folder, as text; error holds the buttons' messages when one
 * fails.
 */
struct ButtonPdfs
{
    ButtonPdfs(QTableView *view, DBGrid &grid, const QString &folder, const QString &title)
    {
        // Both buttons are local, so they leave the parent widget again when the constructor ends;
        // only the texts and the messages remain.
        PrintButton viewButton(view->parentWidget());
        viewButton.setTableView(view);
        PrintButton gridButton(view->parentWidget());
        gridButton.setGrid(&grid);
        const QString viewPdf = QDir(folder).filePath(u"view.pdf"_qs);
        const QString gridPdf = QDir(folder).filePath(u"grid.pdf"_qs);
        // For the view an error message counts as a failure even when exportPdf() returned true.
        if (!viewButton.exportPdf(viewPdf, title) || !viewButton.errorString().isEmpty())
            error += u"view: "_qs + viewButton.errorString();
        if (!gridButton.exportPdf(gridPdf, title))
            error += u"grid: "_qs + gridButton.errorString();
        // With an error on either side both texts stay empty, so check error before comparing
        // them.
        if (error.isEmpty()) {
            viewText = pdfText(viewPdf);
            gridText = pdfText(gridPdf);
        }
    }
    QString viewText, gridText, error;
};

} // namespace

// Each slot is one test; a slot ending in _data fills the table from which the slot of the same
// name runs once per row.
class tst_ViewButton : public QObject
{
    Q_OBJECT
private slots:
    void bindsAViewOrAGrid();
    void clickHandsTheViewsColumnsToTheJob();
    void optionsDialogOffersTheViewsColumns();
    void reportEqualsTheGridsReport_data();
    void reportEqualsTheGridsReport();
    void modelChangedDuringProduction_data();
    void modelChangedDuringProduction();
    void exportPdfWritesTheGridsReport();
    void exportPdfFailsWithoutAFile();
    void proxyPrintsWhatTheViewShows();
};

// Follows the binding through every switch: a button holds either a view or a grid, and the latest
// setter wins. As a DBGrid is itself a table view, tableView() returns it too.
void tst_ViewButton::bindsAViewOrAGrid()
{
    PrintButton button;
    auto *view = new QTableView;
    auto *grid = new DBGrid;
    QCOMPARE(button.tableView(), nullptr);

    button.setTableView(grid); // a grid given as a view binds as a grid
    QCOMPARE(button.grid(), grid);
    QCOMPARE(button.tableView(), grid);

    // Binding a plain view drops the grid, so grid() must be null and not the earlier grid.
    button.setTableView(view);
    QCOMPARE(button.grid(), nullptr);
    QCOMPARE(button.tableView(), view);

    button.setGrid(grid);
    QCOMPARE(button.tableView(), grid);
    // The view is bound again so that the next line deletes the bound object. The button must then
    // forget it instead of keeping a dangling pointer.
    button.setTableView(view);
    delete view;
    QCOMPARE(button.tableView(), nullptr);
    QCOMPARE(button.grid(), nullptr);
    delete grid;
}

// Puts a recorder in place of the print job and compares, column by column, what a click passes to
// it: title, field name, width, alignment, visibility and field type.
void tst_ViewButton::clickHandsTheViewsColumnsToTheJob()
{
    QWidget host;
    QStandardItemModel model(2, 4);
    model.setHorizontalHeaderLabels({u"Name"_qs, u"Qty"_qs, u"Secret"_qs, u"Price per kg"_qs});
    model.setData(model.index(0, 1), 5);
    model.setData(model.index(0, 3), 2.5);
    // Only Name gets an alignment in its header. The expected list shows it centred, while the
    // numeric columns are right-aligned without being told.
    model.setHeaderData(0, Qt::Horizontal, int(Qt::AlignHCenter), Qt::TextAlignmentRole);
    auto *view = new QTableView(&host);
    view->setModel(&model);
    view->hideColumn(2);
    view->horizontalHeader()->moveSection(3, 0); // Price per kg, Name, Qty, Secret
    view->setColumnWidth(1, 77);
    auto *button = new PrintButton(&host);
    button->setTableView(view);

    QStringList seen;
    // The lambda holds a reference to the local list, so the starter must be reset before this
    // function ends. With it set, the click reaches the lambda instead of opening a dialog.
    setPrintJobStarter([&seen](DBGridColumns *columns, DataSource *source) {
        DataSet *ds = source->dataSet();
        for (int i = 0; i < columns->count(); ++i) {
            const Column *c = columns->items(i);
            // A hidden column has an empty field name, so no field is found and "-" is recorded
            // for its type.
            const Field *f = ds->findField(c->fieldName());
            seen << QStringLiteral("%1|%2|%3|%4|%5|%6")
                        .arg(c->title(), c->fieldName())
                        .arg(c->width())
                        .arg(int(c->alignment()))
                        .arg(c->visible())
                        .arg(f ? fieldTypeName(f->dataType()) : QStringLiteral("-"));
        }
    });
    host.show();
    QTest::mouseClick(button, Qt::LeftButton);
    setPrintJobStarter({});

    const auto width = [view](int logical) { return view->columnWidth(logical); };
    // The order is the visual one. "Price per kg" stays as the title, but the field is called
    // Field4, from its place as the fourth model column. Secret is still passed on, marked as not
    // visible and without a field.
    QCOMPARE(seen, (QStringList{
                       QStringLiteral("Price per kg|Field4|%1|%2|1|ftFloat").arg(width(3)).arg(int(Alignment::Right)),
                       QStringLiteral("Name|Name|%1|%2|1|ftString").arg(width(0)).arg(int(Alignment::Center)),
                       QStringLiteral("Qty|Qty|77|%1|1|ftInteger").arg(int(Alignment::Right)),
                       QStringLiteral("Secret||%1|%2|0|-").arg(width(2)).arg(int(Alignment::Left)),
                   }));
}

void tst_ViewButton::optionsDialogOffersTheViewsColumns()
{
    QStandardItemModel model(3, 4);
    model.setHorizontalHeaderLabels({u"Name"_qs, u"Qty"_qs, u"Secret"_qs, u"Price"_qs});
    for (int r = 0; r < 3; ++r) {
        model.setData(model.index(r, 0), QStringLiteral("Part %1").arg(r));
        model.setData(model.index(r, 1), r * 10);
        model.setData(model.index(r, 3), r + 0.5);
    }
    QTableView view;
    view.setModel(&model);
    view.hideColumn(2);
    view.horizontalHeader()->moveSection(3, 0);
    PrintButton button;
    button.setTableView(&view);

    // The real job: its options dialog offers the shown columns in the view's
    // order, with totals for the numbers only.
    QStringList rows;
    bool shown = false;
    // The handler has to be in place before click(), which does not return while the dialog is
    // open. Modal widgets other than the options dialog are left alone.
    whenModal([&](QWidget *w) {
        auto *options = qobject_cast<Tprintoptions *>(w);
        if (!options)
            return;
        shown = true;
        // Five places are tried: the row number and four model columns. A place without a label
        // adds nothing, so the hidden column leaves four entries.
        for (int k = 0; k <= 4; ++k) {
            const QString suffix = Tprintoptions::rowSuffix(k);
            const TLabel *label = options->ScrollBox1->findControl<TLabel>(QStringLiteral("label") + suffix);
            const TCheckBox *sum = options->ScrollBox1->findControl<TCheckBox>(QStringLiteral("checkbox") + suffix);
            if (label)
                rows << label->Caption() + (sum && sum->Visible() ? QStringLiteral(" +sum") : QString());
        }
        // Closing the dialog ends its modal loop and lets click() return.
        options->close();
    });
    BoxRecorder boxes;
    button.click();
    // Without this check a dialog that never opened would only show up as an empty list.
    QVERIFY(shown);
    QCOMPARE(boxes.all, QStringList());
    QCOMPARE(rows, (QStringList{u"No."_qs, u"Price +sum"_qs, u"Name"_qs, u"Qty +sum"_qs}));
    Application *app = Application::instance();
    // The job's forms outlive the dialog, so they are deleted here and do not carry over into the
    // next test.
    delete app->current<Tsetup>();
    delete app->current<Tprintform>();
}

void tst_ViewButton::reportEqualsTheGridsReport_data()
{
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<int>("generatedRows"); // > 0: GeneratedModel's rows instead
    QTest::addColumn<int>("hidden");        // a model column hidden in the view, or -1
    QTest::addColumn<int>("moveFrom");      // a visual column moved to the front, or -1

    const QStringList hs{u"Name"_qs, u"City"_qs};
    const Rows strings{{u"Pike"_qs, u"Oslo"_qs}, {u"Perch"_qs, u"Bergen"_qs}, {u"Tench"_qs, u"Molde"_qs}};
    QTest::newRow("strings") << hs << strings << 0 << -1 << -1;

    const QStringList hn{u"Name"_qs, u"Price"_qs, u"Qty"_qs};
    Rows numbers;
    // The values cover a negative number, thousands and fractions: row 0 is 1234.5 and -7, row 8
    // is 1235.5 and 7993.
    for (int i = 0; i < 120; ++i)
        numbers << QVariantList{QStringLiteral("Part %1").arg(i), 1234.5 + i / 8.0, 1000 * i - 7};
    QTest::newRow("doubles and ints over pages") << hn << numbers << 0 << -1 << -1;

    // Each of the three columns has an empty cell, and Price has it in the first row, where the
    // type cannot be read from it.
    const Rows empty{{u"Pike"_qs, QVariant(), 3}, {QVariant(), 2.75, QVariant()}, {u"Tench"_qs, 1.5, 4}};
    QTest::newRow("empty cells") << hn << empty << 0 << -1 << -1;
    QTest::newRow("hidden column") << hn << numbers << 0 << 1 << -1;
    QTest::newRow("moved columns") << hn << numbers << 0 << -1 << 2;
    // Hidden counts model columns, moveFrom visual ones. Here Name is hidden and Qty moves to the
    // front, so Qty and Price are shown, in that order.
    QTest::newRow("hidden and moved") << hn << numbers << 0 << 0 << 2;
    QTest::newRow("no rows") << hn << Rows{} << 0 << -1 << -1;
    QTest::newRow("1,000,000 rows") << QStringList{} << Rows{} << 1000000 << -1 << 1;
}

// Builds the same rows as a model and as a table file, produces a report from each and compares
// them. The grid's report is the expected one.
void tst_ViewButton::reportEqualsTheGridsReport()
{
    QFETCH(QStringList, headers);
    QFETCH(Rows, rows);
    QFETCH(int, generatedRows);
    QFETCH(int, hidden);
    QFETCH(int, moveFrom);

    // Declared first and so destroyed last: the table opened below lies in this folder. The model
    // likewise outlives the view on it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::unique_ptr<QAbstractItemModel> model;
    QString path;
    if (generatedRows > 0) {
        model = std::make_unique<GeneratedModel>(generatedRows);
        path = makeGeneratedTable(QDir(dir.path()), generatedRows);
    } else {
        model.reset(makeModel(headers, rows, nullptr));
        path = makeTable(QDir(dir.path()), headers, rows);
    }
    QTableView view;
    view.setModel(model.get());
    // Each column has its own width (60, 77, 94), so a width given to the wrong column shows up in
    // the layout.
    for (int c = 0; c < model->columnCount(); ++c)
        view.setColumnWidth(c, 60 + 17 * c);
    if (hidden >= 0)
        view.hideColumn(hidden);
    if (moveFrom >= 0)
        view.horizontalHeader()->moveSection(moveFrom, 0);

    // Made only now that the view is arranged, because the constructor copies order, widths and
    // hidden columns.
    GridOverTable grid(path, view);
    const bool allPages = generatedRows == 0;
    const Produced expected = produce(grid.grid.columns(), &grid.table, allPages);
    ViewPrintSource fromView(&view);
    const Produced actual = produce(fromView.columns(), fromView.dataSet(), allPages);

    // Errors are compared first: two productions that failed alike could otherwise agree in
    // everything else.
    QCOMPARE(expected.error, QString());
    QCOMPARE(actual.error, QString());
    QCOMPARE(actual.layout, expected.layout);
    QCOMPARE(actual.pages, expected.pages);
    QCOMPARE(actual.texts, expected.texts);
    // Two reports of no pages would be equal too; even the case without rows must yield a page.
    QVERIFY(actual.pages >= 1);
}

void tst_ViewButton::modelChangedDuringProduction_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("complete"); // the rows were all taken before the production started
    // Seven changes, each made both while rows are still being taken and after all were taken,
    // give 14 cases.
    for (const bool complete : {false, true}) {
        const char *when = complete ? "rows taken: " : "rows being taken: ";
        for (const char *change :
             {"remove rows", "insert rows", "reset", "data changed", "sort", "model destroyed", "job replaced"})
            QTest::newRow(qPrintable(QLatin1String(when) + QLatin1String(change)))
                << QString::fromLatin1(change) << complete;
    }
}

// Starts a production, changes the model under it and then checks two things: the error, which
// depends on whether all rows had been taken, and that the printed items are an unbroken run from
// "Item 0".
void tst_ViewButton::modelChangedDuringProduction()
{
    QFETCH(QString, change);
    QFETCH(bool, complete);

    // Enough rows that taking them lasts well beyond the first page.
    const int rows = complete ? 300 : 60000;
    // Model and source are held by pointers so that two of the changes can destroy them in the
    // middle of a production.
    auto model = std::make_unique<QStandardItemModel>(rows, 2);
    model->setHorizontalHeaderLabels({u"Name"_qs, u"Qty"_qs});
    for (int r = 0; r < rows; ++r) {
        model->setData(model->index(r, 0), QStringLiteral("Item %1").arg(r));
        model->setData(model->index(r, 1), r);
    }
    QTableView view;
    view.setModel(model.get());
    auto source = std::make_unique<ViewPrintSource>(&view);
    // Takes all rows before the production starts, so nothing is read from the model afterwards.
    if (complete)
        QVERIFY(source->dataSet()->fillNow());

    Report report;
    const ReportBands bands = setUpReportBands(report);
    Composition c;
    c.page = report.page();
    c.columns << Tprintoptions::compositionColumn(source->columns(), source->dataSet(), 0, TotalKind::None)
              << Tprintoptions::compositionColumn(source->columns(), source->dataSet(), 1, TotalKind::Sum);
    c.totalRows = true;
    ComposerState state;
    composeReport(c, bands, source->dataSet(), state);
    ReportPrinter *printer = report.prepare();
    // With a first page ready and rows still to come, the change is sure to hit a running
    // production. In the complete case it follows directly after prepare().
    if (!complete)
        QVERIFY(QTest::qWaitFor([printer] { return printer->pageCount() >= 1; }, 60000));

    if (change == u"remove rows")
        model->removeRows(0, rows / 2);
    else if (change == u"insert rows")
        model->insertRows(0, 10);
    else if (change == u"reset")
        model->clear();
    else if (change == u"data changed")
        model->setData(model->index(rows - 1, 0), u"Changed"_qs);
    else if (change == u"sort")
        model->sort(1, Qt::DescendingOrder);
    else if (change == u"model destroyed")
        model.reset();
    else if (change == u"job replaced")
        source.reset();

    // The production must come to an end whether or not its model or its source still exists.
    QVERIFY(waitForProduction(printer));
    const QString error = printer->errorString();
    if (complete) {
        // Once the rows are taken, no change matters, not even the destruction of the model or the
        // source.
        QCOMPARE(error, QString());
    } else {
        QCOMPARE(error, ItemModelDataSet::modelChangedMessage());
    }
    // Whatever was printed holds the rows as they were when the production
    // started: "Item n" in order, never a changed or moved row.
    int next = 0;
    for (int n = 1; n <= printer->pageCount(); ++n) {
        for (const QString &text : printer->page(n).textStrings()) {
            QVERIFY2(!text.startsWith(u"Changed"), qPrintable(text));
            if (text.startsWith(u"Item ")) {
                // A mixed-in row breaks the count. After "remove rows" the model's first row is
                // "Item 30000", so reading on from the changed model would print a number far from
                // next.
                QCOMPARE(text, QStringLiteral("Item %1").arg(next));
                ++next;
            }
        }
    }
    // Complete productions print all 300 rows; an interrupted one must stop short of the 60000.
    if (complete)
        QCOMPARE(next, rows);
    else
        QVERIFY(next < rows);
}

void tst_ViewButton::exportPdfWritesTheGridsReport()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The current folder is shared by the whole process. It is kept here and put back before the
    // export's result is checked, because a failing QVERIFY2 leaves the function at once.
    const QString oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // The page settings the dialog would read: two decimals and a header line.
    QFile ini(QStringLiteral("prsetup.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[0]\ndigitno=2\n[reportheader]\n0=Stock of the north shop\n");
    ini.close();

    const QStringList headers{u"Name"_qs, u"Price"_qs, u"Qty"_qs};
    Rows rows;
    // Row 2 is 1234.5 + 0.25, the "1,234.75" looked for below. One Qty cell is empty, in the
    // column the view hides.
    for (int i = 0; i < 90; ++i)
        rows << QVariantList{QStringLiteral("Part %1").arg(i), 1234.5 + i / 8.0, i == 3 ? QVariant() : 1000 * i};
    QStandardItemModel *model = makeModel(headers, rows, this);
    QWidget host;
    auto *view = new QTableView(&host);
    view->setModel(model);
    view->hideColumn(2);
    GridOverTable grid(makeTable(QDir(dir.path()), headers, rows), *view);

    const ButtonPdfs pdfs(view, grid.grid, dir.path(), u"Parts"_qs);
    QDir::setCurrent(oldCurrent);
    QVERIFY2(pdfs.error.isEmpty(), qPrintable(pdfs.error));
    const QString text = pdfs.viewText;
    // Equality alone would also hold for two empty texts, so the lines after it look for the
    // header line, the title, the last row and a formatted price.
    QCOMPARE(text, pdfs.gridText);
    QVERIFY(text.contains(u"Stock of the north shop"));
    QVERIFY(text.contains(u"Parts"));
    QVERIFY(text.contains(u"Part 89"));
    QVERIFY(text.contains(u"1,234.75")); // two decimals, with the separator
    QVERIFY(!text.contains(u"Qty"));
}

// Takes one button through three failures, with nothing bound, a view without a model and a folder
// that does not exist. Each must leave a message and no file.
void tst_ViewButton::exportPdfFailsWithoutAFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    PrintButton button;
    const QString pdf = dir.filePath(u"out.pdf"_qs);
    QVERIFY(!button.exportPdf(pdf));
    QVERIFY(!button.errorString().isEmpty());
    QVERIFY(!QFile::exists(pdf));

    QTableView view; // a view without a model
    button.setTableView(&view);
    QVERIFY(!button.exportPdf(pdf));
    QVERIFY(!button.errorString().isEmpty());
    QVERIFY(!QFile::exists(pdf));

    QStandardItemModel model(1, 1);
    view.setModel(&model);
    const QString unwritable = dir.filePath(u"no/such/dir/out.pdf"_qs);
    QVERIFY(!button.exportPdf(unwritable));
    QVERIFY(!button.errorString().isEmpty());
    QVERIFY(!QFile::exists(unwritable));

    // The same button then succeeds, which shows that a failure does not stick and that the old
    // message is cleared.
    QVERIFY2(button.exportPdf(pdf), qPrintable(button.errorString()));
    QVERIFY(QFile::exists(pdf));
    QCOMPARE(button.errorString(), QString());
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
TABULON_TEST_MAIN(tst_ViewButton)
#include "tst_viewbutton.moc"

void tst_ViewButton::proxyPrintsWhatTheViewShows()
{
    // A view over a sorting and filtering proxy prints the proxy's rows in its order:
    // the same report as the grid over the same rows, sorted and filtered by the database.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));

    const QStringList headers{u"Name"_qs, u"Price"_qs, u"Qty"_qs};
    Rows rows;
    // Every third row is Red, from row 0 on, which leaves 53 of 80 for the filter. Qty has no
    // duplicates because 101 is prime and i stays below it; with ties the proxy and the database
    // could order rows differently.
    for (int i = 0; i < 80; ++i)
        rows << QVariantList{QStringLiteral("%1 part %2").arg(i % 3 ? u"Blue"_qs : u"Red"_qs).arg(i),
                             10.0 + (i * 7) % 13, (i * 37) % 101}; // Qty unique: no ties to order
    QStandardItemModel *model = makeModel(headers, rows, this);
    auto *proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(model);
    proxy->setFilterKeyColumn(0);
    proxy->setFilterFixedString(u"Blue"_qs);
    QWidget host;
    auto *view = new QTableView(&host);
    view->setModel(proxy);
    view->setSortingEnabled(true);
    view->sortByColumn(2, Qt::DescendingOrder); // Qty
    GridOverTable grid(makeTable(QDir(dir.path()), headers, rows), *view);
    // The same order and filter as the proxy's, given to the table: Qty descending and Name
    // containing Blue.
    RowView rowView;
    rowView.sort.push_back({u"Qty"_qs, true});
    rowView.filter.push_back({u"Name"_qs, FilterCondition::Op::Contains, u"Blue"_qs, {}});
    grid.table.setRowView(rowView);

    const ButtonPdfs pdfs(view, grid.grid, dir.path(), u"Blue parts"_qs);
    QDir::setCurrent(oldCurrent);
    QVERIFY2(pdfs.error.isEmpty(), qPrintable(pdfs.error));
    const QString text = pdfs.viewText;
    QCOMPARE(text, pdfs.gridText);
    QVERIFY(!text.contains(u"Red part"));
    // The rows in the view's order, from its first row to its last.
    qsizetype at = -1;
    for (int r = 0; r < proxy->rowCount(); ++r) {
        // The blank at the end keeps "Blue part 1" from matching inside "Blue part 10".
        const QString name = proxy->index(r, 0).data().toString() + u' ';
        const qsizetype found = text.indexOf(name);
        QVERIFY2(found > at, qPrintable(name));
        at = found;
    }
}
