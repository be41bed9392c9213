/*
 * Makes a report by operating the program's own print button and options dialog from code. The
 * table is opened and attached to a grid, the request is checked against that grid's columns, and
 * a timer fills in the dialog and presses its buttons while the button's click is still running. A
 * PDF is written during the preview, through the preview opener; the layout and the printer's
 * result are taken from the report form after the click returns. Failures from message boxes, from
 * filling in the dialog and from the output all end as a false return with one reason.
 */
#include "reportjob.h"

#include "application.h"
#include "controls.h"
#include "dataset.h"
#include "datasource.h"
#include "dbgrid.h"
#include "printoptions.h"
#include "printunit.h"
#include "reportlayout.h"
#include "reportprinter.h"
#include "tabulonbutton.h"
#include "tabulonerror.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QPdfWriter>
#include <QPointer>
#include <QPrinterInfo>
#include <QTimer>

namespace {

// Must equal the text the composer gives the numbering column, since the dialog's rows are found
// by comparing captions.
const QString RowNumberTitle = QStringLiteral("No.");

QFont pixelFont(const char *family, int pixels)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    return font;
}

bool isNumeric(TFieldType type)
{
    return type == ftInteger || type == ftFloat || type == ftCurrency;
}

/** Checks the titles and totals against the grid before any dialog opens; the reason when they do not fit. */
QString checkRequest(const ReportRequest &request, const DBGridColumns &columns, const DataSet &table)
{
    // Of equal titles the later column replaces the earlier one, so its field decides whether a
    // total is allowed.
    QHash<QString, const Column *> byTitle;
    for (int i = 0; i < columns.count(); ++i)
        byTitle.insert(columns.items(i)->title(), columns.items(i));

    if (request.columns.isEmpty())
        return QStringLiteral("No column to print was given.");
    for (const QString &title : request.columns) {
        if (title != RowNumberTitle && !byTitle.contains(title))
            return QStringLiteral("The table has no column titled \"%1\".").arg(title);
        // Rows are found by title alone: a second mention would tick the same box again, not add a
        // column.
        if (request.columns.count(title) > 1)
            return QStringLiteral("The column \"%1\" is given more than once.").arg(title);
    }
    for (const QString &title : request.sums + request.averages) {
        if (!request.columns.contains(title))
            return QStringLiteral("A total is asked for \"%1\", which is not among the columns to print.").arg(title);
        // The composer lets an average win over a sum, so asking for both would lose the sum
        // without a word.
        if (request.sums.contains(title) && request.averages.contains(title))
            return QStringLiteral("The column \"%1\" can have a sum or an average, not both.").arg(title);
        const Column *column = byTitle.value(title);
        // The row number normally has no grid column, so it ends here with a null field and is
        // refused a total like a text column.
        const Field *field = column ? table.findField(column->fieldName()) : nullptr;
        if (!field || !isNumeric(field->dataType()))
            return QStringLiteral("The column \"%1\" is not numeric: it can have no sum or average.").arg(title);
    }
    return QString();
}

/** The suffix of the chooser row whose label reads title; empty when none does. */
QString rowOf(const Tprintoptions *options, const QString &title)
{
    const TScrollBox *rows = options->ScrollBox1;
    for (int i = 0; i < rows->controlCount(); ++i) {
        auto *label = rows->controls(i)->as<TLabel>();
        // The controls of a row share the last three characters of their names: label002 gives
        // 002, which leads to mycheckbox002, checkbox002 and avrgbox002.
        if (label && label->name().startsWith(QLatin1String("label")) && label->Caption() == title)
            return label->name().right(3);
    }
    return QString();
}

/** What the user would do in the options dialog; a failure is the returned reason. */
QString fillIn(Tprintoptions *options, const ReportRequest &request)
{
    // The order of ticking matters: the composer places columns by the numbers in the rows' order
    // edits, and nothing here writes those edits.
    for (const QString &title : request.columns) {
        const QString suffix = rowOf(options, title);
        auto *select = options->ScrollBox1->findControl<TCheckBox>(QStringLiteral("mycheckbox") + suffix);
        if (suffix.isEmpty() || !select)
            return QStringLiteral("The dialog offers no row for \"%1\".").arg(title);
        select->setChecked(true);
    }
    const auto tick = [options](const QString &prefix, const QString &title) -> QString {
        auto *box = options->ScrollBox1->findControl<TCheckBox>(prefix + rowOf(options, title));
        // The composer ignores a hidden total box, so ticking one would leave the total out
        // silently.
        if (!box || !box->Visible() || !box->isEnabled())
            return QStringLiteral("The column \"%1\" can have no sum or average.").arg(title);
        box->setChecked(true);
        return QString();
    };
    for (const QString &title : request.sums)
        if (QString why = tick(QStringLiteral("checkbox"), title); !why.isEmpty())
            return why;
    for (const QString &title : request.averages)
        if (QString why = tick(QStringLiteral("avrgbox"), title); !why.isEmpty())
            return why;
    options->reporttitle->setText(request.title);
    return QString();
}

bool writePdf(ReportPrinter *printer, QIODevice *out, QString *error)
{
    // The error text is final only once production has ended, so the wait comes first.
    printer->waitForFinished();
    if (!printer->errorString().isEmpty()) {
        *error = printer->errorString();
        return false;
    }
    QPdfWriter writer(out);
    writer.setResolution(1200);
    writer.setTitle(printer->title());
    writer.setCreator(QStringLiteral("Tabulon"));
    // The layout has to be set before painting starts, or the first page would get the writer's
    // default size.
    writer.setPageLayout(printer->pageLayout());
    if (!printer->renderTo(&writer, 1)) {
        *error = printer->errorString();
        return false;
    }
    return true;
}

} // namespace

// For a PDF or a layout out must not be null, and error must never be null, because both are used
// unchecked; warnings may be null.
bool runReportJob(const ReportRequest &request, QIODevice *out, QString *error, QStringList *warnings)
{
    QStringList errors;
    ui::setBoxObserver([&errors](ui::BoxKind kind, const QString &text) {
        // Informative messages of the dialogs do not stop the report.
        if (kind == ui::BoxKind::Error)
            errors << text;
    });
    // Declared after errors, so that each return removes the observer before the list it refers to
    // is destroyed.
    struct Restore
    {
        ~Restore()
        {
            ui::setBoxObserver({});
            Tprintform::setPreviewOpener({});
        }
    } restore;
    const auto fail = [error](const QString &why) {
        *error = why;
        return false;
    };

    Table table;
    table.setObjectName(QStringLiteral("Table1"));
    const QFileInfo file(request.table);
    table.setDatabaseName(file.absolutePath());
    table.setTableName(file.fileName());
    try {
        table.open();
    } catch (const TabulonError &e) {
        return fail(e.message());
    }
    DataSource source;
    source.setDataSet(&table);
    // The grid of the program's own window: one column a field, titled by the
    // field's name, as wide as the grid makes it for its fonts.
    DBGrid grid;
    // Fonts come before the columns because column widths depend on them, and a column's grid
    // width is also its width in the report.
    grid.setFont(pixelFont("MS Sans Serif", 11));
    grid.setTitleFont(pixelFont("MS Sans Serif", 13));
    grid.setDataSource(&source);
    for (const auto &field : table.fields())
        grid.columns()->add()->setFieldName(field->fieldName());

    if (const QString why = checkRequest(request, *grid.columns(), table); !why.isEmpty())
        return fail(why);
    const bool print = request.output == ReportRequest::Output::Printer;
    if (print && QPrinterInfo::availablePrinterNames().isEmpty())
        return fail(QStringLiteral("No printer is installed."));

    QString jobError;
    bool written = false;
    // A layout also goes through the preview, but only to be composed: nothing is written here for
    // it.
    Tprintform::setPreviewOpener([&](Tprintform *, ReportPrinter *printer) {
        if (request.output == ReportRequest::Output::Pdf)
            written = writePdf(printer, out, &jobError);
    });

    // The options dialog is driven from inside its modal run.
    QPointer<Tprintform> form;
    QStringList leftOut;
    bool driven = false;
    QTimer driver;
    // With no interval the timer fires whenever the event loop is idle, and keeps trying until the
    // dialog is the active modal widget.
    driver.setInterval(0);
    QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
        auto *options = qobject_cast<Tprintoptions *>(QApplication::activeModalWidget());
        if (!options)
            return;
        // Left running, the timer could fire again while the dialog is still open and fill it in
        // twice.
        driver.stop();
        driven = true;
        form = Application::instance()->current<Tprintform>();
        jobError = fillIn(options, request);
        if (jobError.isEmpty() && errors.isEmpty()) {
            (print ? options->Print : options->Preview)->click();
            // Read after the click, because composing decides what fits. In a band 300 wide,
            // columns of 140, 140 and 100 would start at 0, 146 and 292; the third needs 292 + 100
            // + 3 = 395 and is left out.
            leftOut = options->leftOutColumns();
        }
        // Pressed after a failure too: otherwise the modal run, and with it the button's click,
        // would not end.
        options->Exit->click();
    });
    driver.start();

    TTabulonButton button;
    button.setDbgrid(&grid);
    ui::guard([&button] { button.Click(); });
    driver.stop();

    // Message box errors come first: one raised before the dialog opened explains more than the
    // notice that it did not open.
    if (!errors.isEmpty())
        return fail(errors.join(QLatin1Char('\n')));
    if (!jobError.isEmpty())
        return fail(jobError);
    if (!driven || !form)
        return fail(QStringLiteral("The print job did not open its options dialog."));

    switch (request.output) {
    case ReportRequest::Output::Pdf:
        if (!written)
            return fail(QStringLiteral("The report was not produced."));
        break;
    case ReportRequest::Output::Layout: {
        const QByteArray json = QJsonDocument(reportLayoutJson(*form->QuickRep1)).toJson(QJsonDocument::Indented);
        // A short write counts as a failure, not only an outright error.
        if (out->write(json) != json.size())
            return fail(out->errorString());
        break;
    }
    case ReportRequest::Output::Printer: {
        ReportPrinter *printer = form->QuickRep1->printer();
        if (!printer)
            return fail(QStringLiteral("The report was not printed."));
        // The print goes on after the job; the program waits for it.
        printer->waitForFinished();
        if (!printer->errorString().isEmpty())
            return fail(printer->errorString());
        // An empty error text alone does not prove that the print ran to its end, so the status is
        // checked as well.
        if (printer->status() != PrinterStatus::Finished)
            return fail(QStringLiteral("The report was not printed completely."));
        break;
    }
    }
    // An error raised late (a production reported on the event queue) still counts.
    QCoreApplication::processEvents();
    if (!errors.isEmpty())
        return fail(errors.join(QLatin1Char('\n')));
    if (warnings && !leftOut.isEmpty())
        *warnings << Tprintoptions::leftOutNotice(leftOut);
    return true;
}
