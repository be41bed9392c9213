#include <tabulon/printbutton.h>

#include "printbutton_p.h"

#include "application.h"
#include "composer.h"
#include "controls.h"
#include "fontsubstitutions.h"
#include "gridcolumnsource.h"
#include "outputfile.h"
#include "pagesetupfile.h"
#include "printjob.h"
#include "printoptions.h"
#include "reportbands.h"
#include "reportchoices.h"
#include "reportcolumns.h"
#include "reportpdf.h"
#include "systemprinter.h"
#include "viewprintsource.h"
#include <tabulon/dbgrid.h>
#include <tabulon/report.h>
#include <tabulon/tabulonerror.h>

#include <QPointer>
#include <QTableView>

namespace Tabulon {

namespace {
PrintJobStarter &jobStarter()
{
    static PrintJobStarter starter;
    return starter;
}
} // namespace

class PrintButton::Private
{
public:
    // Each cleared by itself when its widget goes, so a click never reaches a
    // destroyed grid or view. At most one of them is set.
    QPointer<DBGrid> grid;
    QPointer<QTableView> view;
    QString error;
    // What the last print job of a view was given; it lives until the next
    // job, as a grid's columns and data source live with the grid.
    std::unique_ptr<ViewPrintSource> viewJob;

    /** Why the bound grid cannot be printed; empty when it can. */
    static QString gridProblem(const DBGrid *grid);
};

QString PrintButton::Private::gridProblem(const DBGrid *grid)
{
    DataSource *source = grid->dataSource();
    if (!source)
        return QStringLiteral("You must set a Db Grid with a Data source...first!!");
    DataSet *dataSet = source->dataSet();
    if (!dataSet)
        return QStringLiteral("The data source of the grid has no data set!");
    if (!dataSet->active())
        return QStringLiteral("The table of the data set must be active!");
    return QString();
}

PrintButton::PrintButton(QWidget *owner)
    : SpeedButton(owner),
      d(std::make_unique<Private>())
{
    setFlat(true);
    // A button made in code shows its caption whole: a flat button without
    // one would draw nothing at all.
    setCaption(QStringLiteral("Tabulon"));
    resize(std::max(120, sizeHint().width()), std::max(height(), sizeHint().height()));
}

PrintButton::~PrintButton() = default;

DBGrid *PrintButton::grid() const
{
    return d->grid;
}

void PrintButton::setGrid(DBGrid *grid)
{
    d->view = nullptr;
    d->grid = grid;
}

QTableView *PrintButton::tableView() const
{
    if (d->grid)
        return d->grid;
    return d->view;
}

void PrintButton::setTableView(QTableView *view)
{
    if (auto *grid = qobject_cast<DBGrid *>(view))
        return setGrid(grid);
    d->grid = nullptr;
    d->view = view;
}

QString PrintButton::errorString() const
{
    return d->error;
}

bool PrintButton::exportPdf(const QString &fileName, const QString &title)
{
    d->error.clear();
    const auto fail = [this](const QString &why) {
        d->error = why;
        return false;
    };
    if (fileName.isEmpty())
        return fail(QStringLiteral("The output file name is empty."));

    try {
        DBGridColumns *columns = nullptr;
        DataSet *dataSet = nullptr;
        std::unique_ptr<ViewPrintSource> viewSource;
        if (DBGrid *grid = d->grid) {
            if (const QString why = Private::gridProblem(grid); !why.isEmpty())
                return fail(why);
            columns = grid->columns();
            dataSet = grid->dataSource()->dataSet();
        } else if (QTableView *view = d->view) {
            viewSource = std::make_unique<ViewPrintSource>(view);
            columns = viewSource->columns();
            dataSet = viewSource->dataSet();
        } else {
            return fail(QStringLiteral("The button is bound to no grid and no table view."));
        }

        ui::installFontSubstitutions();
        // The report the options dialog composes on its report form.
        Report report;
        const ReportBands bands = setUpReportBands(report);
        fitPaperToDefaultPrinter(report);
        const PageSetup setup = pageSetupOf(readPageSetupFile(QStringLiteral("prsetup.ini")), report.page());

        // Every row the dialog offers, selected top-down: the row number,
        // then the columns in their order, titled as the chooser titles them.
        ColumnSource source = gridColumnSource(columns, dataSet);
        makeTitlesDistinct(source);
        ReportChoices choices;
        choices.title = title;
        choices.columns.append({-1, TotalKind::None});
        for (const int i : reportableColumns(source.visibility()))
            choices.columns.append({i, TotalKind::None});
        const Composition composition = makeComposition(source, setup, choices);
        ComposerState state;
        composeReport(composition, bands, dataSet, state);

        // The whole production is waited for here, without events: a view's
        // rows are all taken first.
        QString why;
        if (viewSource && !viewSource->dataSet()->fillNow(&why))
            return fail(why);
        // A regular file is replaced only when the whole report is there; a
        // device or a pipe is written to.
        OutputFile file(fileName);
        if (!file.open())
            return fail(file.errorString());
        if (!writeReportPdf(report, file.device(), &why))
            return fail(file.writeFailed() ? file.writeError() : why); // a temporary file is discarded
        if (!file.commit())
            return fail(file.errorString());
    } catch (const Error &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        // The host's model may throw anything: it never leaves this call.
        return fail(QStringLiteral("The report could not be made: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        return fail(QStringLiteral("The report could not be made: an unknown error."));
    }
    return true;
}

void setPrintJobStarter(PrintJobStarter starter)
{
    jobStarter() = std::move(starter);
}

void PrintButton::Click()
{
    // The host's receivers run first, whatever the checks find.
    SpeedButton::Click();

    DBGrid *grid = d->grid;
    if (!grid && d->view) {
        if (!d->view->model()) {
            ui::showMessage(QStringLiteral("The table view has no model to print!"));
            return;
        }
        // The previous job's columns and rows go; a production still reading
        // rows not yet taken ends with a message.
        d->viewJob.reset();
        d->viewJob = std::make_unique<ViewPrintSource>(d->view);
        if (const PrintJobStarter &starter = jobStarter())
            starter(d->viewJob->columns(), d->viewJob->source());
        else
            startPrintJob(d->viewJob->columns(), d->viewJob->source());
        return;
    }
    if (!grid) {
        ui::showMessage(QStringLiteral("You must set The property DBGrid to a valid Dbgrid first...!!"));
        return;
    }
    if (const QString why = Private::gridProblem(grid); !why.isEmpty()) {
        ui::showMessage(why);
        return;
    }
    DataSource *source = grid->dataSource();
    DBGridColumns *columns = grid->columns();
    if (const PrintJobStarter &starter = jobStarter())
        starter(columns, source);
    else
        startPrintJob(columns, source);
}

} // namespace Tabulon
